#include <QTest>
class TestFileDialogs : public QObject {
    Q_OBJECT
};
QTEST_MAIN(TestFileDialogs)
#include "test_file_dialogs.moc"
