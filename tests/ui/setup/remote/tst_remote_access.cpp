#include <QTest>
class TestRemoteAccess : public QObject { Q_OBJECT };
QTEST_MAIN(TestRemoteAccess)
#include "tst_remote_access.moc"
