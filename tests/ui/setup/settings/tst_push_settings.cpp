#include <QTest>
class TestPushSettings : public QObject { Q_OBJECT };
QTEST_MAIN(TestPushSettings)
#include "tst_push_settings.moc"
