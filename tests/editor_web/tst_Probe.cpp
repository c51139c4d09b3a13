/*
 * Prints what the page reports while a short note is loaded and one letter is typed and deleted
 * again, to be read in the test's output. Its checks cover only the steps themselves, and the
 * console is connected before the load so that start-up messages show too.
 */
#include "WebPageFixture.h"
#include <QApplication>
#include <QTest>
class Probe : public QObject { Q_OBJECT
private slots:
  void initTestCase() { WebEngineEditorPage::prepareEngine(); }
  void run() {
    webtest::PageFixture f;
    QObject::connect(f.page.get(), &WebEngineEditorPage::consoleMessage, [](int l, const QString &m, int line, const QString &s){ qDebug() << "console" << l << m << line << s; });
    QVERIFY(f.load());
    auto echo = f.init(QStringLiteral("# Title\n\nHello *world* and a_b_c\n\n- one\n- two\n"));
    QVERIFY(echo);
    qDebug() << *echo;
    QVERIFY(f.focusEditor());
    QVERIFY(f.placeCaretAtEndOfBlock(1));
    auto c = f.typeKey(Qt::Key_X, "x", echo->value("content").toString());
    qDebug() << "after x" << (c ? *c : QString("none"));
    auto d = f.typeKey(Qt::Key_Backspace, "", c.value_or(QString()));
    qDebug() << "after bs" << (d ? *d : QString("none"));
    for (auto &m : f.messages) qDebug() << m.at(0);
  }
};
QTEST_MAIN(Probe)
#include "tst_Probe.moc"
