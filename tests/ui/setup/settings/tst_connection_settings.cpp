#include <QTest>
class TestConnectionSettings : public QObject { Q_OBJECT };
QTEST_MAIN(TestConnectionSettings)
#include "tst_connection_settings.moc"
