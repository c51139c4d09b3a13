// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/EditorBridge.h"
#include "editor/PageEditor.h"
#include "editor/PageScripts.h"
#include "support/FakeEditorPage.h"

#include "EditorTestUtil.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <cmath>
#include <limits>
#include <memory>
#include <random>

using namespace editortest;

namespace {

// std::isfinite() is false for NaN and for both infinities, so one bad component is enough to fail
// the rectangle.
bool finiteRect(const QRectF &r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

// Every call the host may make here: a load whose script's literal reads back
// as JSON, or a plain accent that is not refused.
bool wellFormedCall(const pagescripts::Call &call)
{
    // Judges the script text made from the call, not just the call's own fields, because escaping
    // happens on the way to the script.
    const QString script = pagescripts::script(call);
    if (std::holds_alternative<pagescripts::LoadMarkdown>(call))
        return pushedText(script).has_value();
    if (const auto *set = std::get_if<pagescripts::SetAccent>(&call))
        return pagescripts::isPlausibleAccent(set->accent) && !script.isEmpty();
    // Blur, focus and other calls count as malformed: nothing in these tests asks the host for
    // them, so their appearance would be an error in itself.
    return false;
}

// One call of the page on the host, with the arguments as the channel hands
// them over.
struct PageCall
{
    // The numeric values matter: the data rows store them as int, and CallGenerator::call() draws
    // them with pick(0, 3). A new kind needs that range widened and a case in playOn().
    enum Kind { Content, Format, Scroll, Link } kind;
    QVariantList args;

    void playOn(FakeEditorPage &page) const
    {
        // Arguments left out of a row are filled with the page's null, so a row lists just those
        // it cares about. Surplus ones are ignored: a Link reads the first of the three that the
        // generator makes.
        const auto arg = [this](int i) { return i < args.size() ? args.at(i) : FakeEditorPage::null(); };
        switch (kind) {
        case Content:
            page.reportContent(arg(0), arg(1), arg(2));
            break;
        case Format:
            page.reportFormat(arg(0));
            break;
        case Scroll:
            page.reportScroll(arg(0), arg(1));
            break;
        case Link:
            page.openLink(arg(0));
            break;
        }
    }
};

// Random calls with random arguments: trees of the kinds a decoded argument
// can hold, with keys mostly taken from the ones the host reads so that deep
// paths get hit.
class CallGenerator
{
public:
    // With a fixed seed the same build replays the same calls, so a failure can be repeated. Any
    // added or removed draw shifts everything generated after it.
    explicit CallGenerator(quint32 seed)
        : m_rng(seed)
    {
    }

    PageCall call()
    {
        PageCall made{PageCall::Kind(pick(0, 3)), {}};
        // Makes three arguments whatever the kind, as many as Content takes, the call with the
        // most.
        for (int i = 0; i < 3; ++i)
            made.args.append(value(0, true));
        return made;
    }

    // Joins up to 12 pieces, or none for an empty text. A piece may be longer than one code unit,
    // so the result can exceed 12. Also used by randomCalls() for texts set on the native side.
    QString text()
    {
        const int length = pick(0, 12);
        QString out;
        for (int i = 0; i < length; ++i) {
            switch (pick(0, 6)) {
            case 0:
                out += QChar(char16_t(pick(0, 0x1f)));
                break;
            case 1:
                out += QChar(char16_t(pick(0xd800, 0xdfff)));
                break; // surrogate halves, often lone
            case 2:
                // Seventeen code points, among them U+2028 and U+2029, which pushedText() refuses
                // when they stand unescaped in a script literal.
                out += QChar(char16_t(pick(0x2020, 0x2030)));
                break;
            case 3:
                // Text that could end a string literal or a script element early if it were pasted
                // in without escaping.
                out += QLatin1String(pick(0, 1) ? "\\\"'" : "</script>");
                break;
            case 4:
                out += QChar(char16_t(pick(0x80, 0xfffd)));
                break;
            default:
                out += QChar(char16_t(pick(0x20, 0x7e)));
                break;
            }
        }
        return out;
    }

private:
    // Both ends are included, so pick(0, 3) can return 3, and an index into an array needs its
    // size minus one as the upper end.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }

    QString key()
    {
        static const char *const keys[] = {"rect", "x",       "y",         "w",          "h",
                                           "top",  "visible", "bold",      "heading",    "codeBlock",
                                           "code", "strike",  "underline", "blockquote", "taskList"};
        // One key in six is random text, which may be empty or hold control characters.
        if (pick(0, 5) == 0)
            return text();
        return QLatin1String(keys[pick(0, int(std::size(keys)) - 1)]);
    }

    QVariant number()
    {
        switch (pick(0, 9)) {
        case 0:
            return std::numeric_limits<double>::quiet_NaN();
        case 1:
            return pick(0, 1) ? qInf() : -qInf();
        case 2:
            // Finite, but close to the largest double: adding two of them already gives infinity,
            // so checking the inputs one by one does not guarantee a finite sum.
            return pick(0, 1) ? 1e308 : -1e308;
        case 3:
            return std::numeric_limits<double>::denorm_min();
        case 4:
            return qlonglong(std::numeric_limits<qlonglong>::min());
        case 5:
            return qulonglong(std::numeric_limits<qulonglong>::max());
        case 6:
            return double(pick(-3, 3)) + 0.5;
        case 7:
            // This is 2147483648.0, one more than an int can hold. Converting it to int without a
            // range check is undefined behaviour in C++.
            return double(std::numeric_limits<int>::max()) + 1.0;
        default:
            return pick(-1000, 1000);
        }
    }

    QVariant value(int depth, bool top = false)
    {
        // An argument is mostly of a kind some call takes: a number, a text,
        // a map.
        const int kind = top ? pick(0, 6) : pick(0, depth >= 4 ? 5 : 7);
        switch (kind) {
        case 0:
            return QVariant();
        case 1:
            return bool(pick(0, 1));
        case 2:
        case 3:
            return number();
        case 4:
            return text();
        case 5: {
            // One in four is a web address with a random tail; the others split evenly between a
            // mail address and a script address, which must not be opened.
            if (pick(0, 3) == 0)
                return QStringLiteral("https://example.com/") + text();
            return pick(0, 1) ? QVariant(QStringLiteral("mailto:a@b.c")) : QVariant(QStringLiteral("javascript:x"));
        }
        case 6: {
            QVariantMap map;
            const int n = pick(0, 5);
            for (int i = 0; i < n; ++i)
                map.insert(key(), value(depth + 1));
            return map;
        }
        default: {
            QVariantList list;
            const int n = pick(0, 4);
            for (int i = 0; i < n; ++i)
                list.append(value(depth + 1));
            return list;
        }
        }
    }

    std::mt19937 m_rng;
};

// Members are built in the order declared and destroyed in reverse. The editor is given the page
// and the bridge, so it must stay last: built once both exist, and gone before the bridge.
struct Host
{
    EditorBridge bridge;
    FakeEditorPage *page = new FakeEditorPage;
    PageEditor editor{page, &bridge};
};

} // namespace

// Plays page calls with unsuitable arguments on a real PageEditor and EditorBridge. The table test
// checks the exact state after one bad call; the random test checks rules that must hold after any
// sequence. Both go through PageCall::playOn() and drain the editor's queued calls before their
// final checks.
class EditorHostInputTest : public QObject
{
    Q_OBJECT

private slots:
    void survivesBadCalls_data()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const QVariant null = FakeEditorPage::null();
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("text");  // the note's text afterwards
        QTest::addColumn<double>("height"); // the editor height afterwards
        QTest::addColumn<int>("count");     // the character count afterwards
        const QString start = QStringLiteral("start");
        // Fills the first two columns and returns the row, so that the caller appends the expected
        // text, height and count.
        const auto row = [](const char *name, PageCall::Kind kind, const QVariantList &args) -> QTestData & {
            return QTest::newRow(name) << int(kind) << args;
        };
        // Nothing usable arrives, so the text set beforehand stays, the height is 56 and the count
        // 0. The random test checks 56 as the lower limit of the height.
        row("invalid variants", PageCall::Content, {QVariant(), QVariant(), QVariant()}) << start << 56.0 << 0;
        row("all null", PageCall::Content, {null, null, null}) << start << 56.0 << 0;
        // Values are not converted between kinds: the number 12 does not become a text, nor the
        // string "300" a height.
        row("wrong types", PageCall::Content, {12, QStringLiteral("300"), QVariantList{1}}) << start << 56.0 << 0;
        row("text as an object", PageCall::Content,
            {QVariantMap{{QStringLiteral("content"), QStringLiteral("x")}}, QVariantMap{{QStringLiteral("h"), 300}},
             null})
            << start << 56.0 << 0;
        row("text as a list", PageCall::Content, {QVariantList{QStringLiteral("x")}, null, null}) << start << 56.0 << 0;
        row("NaN and infinities", PageCall::Content, {null, nan, qInf()}) << start << 56.0 << 0;
        // The height is finite and kept as it is, while 1e300 does not fit an int and leaves the
        // count at 0.
        row("huge numbers", PageCall::Content, {null, 1e308, 1e300}) << start << 1e308 << 0;
        // The height is hugely negative and falls back to 56; the count is above the int range and
        // stays 0.
        row("huge integers", PageCall::Content,
            {null, std::numeric_limits<qlonglong>::min(), std::numeric_limits<qulonglong>::max()})
            << start << 56.0 << 0;
        // Size alone is no reason to refuse: 10485760 characters are taken over, and that count
        // fits an int.
        row("10 MB content", PageCall::Content, {QString(10 * 1024 * 1024, QLatin1Char('x')), null, 10 * 1024 * 1024})
            << QString(10 * 1024 * 1024, QLatin1Char('x')) << 56.0 << 10 * 1024 * 1024;
        // JSON inside a string is not parsed; the format must arrive as a map.
        row("format as a string", PageCall::Format, {QStringLiteral("{\"visible\":true}")}) << start << 56.0 << 0;
        row("format as a list", PageCall::Format, {QVariantList{QVariantMap{}}}) << start << 56.0 << 0;
        row("format full of garbage", PageCall::Format,
            {QVariantMap{{QStringLiteral("heading"), nan},
                         {QStringLiteral("rect"), QVariantMap{{QStringLiteral("x"), qInf()}}},
                         {QStringLiteral("bold"), QVariantList{true}}}})
            << start << 56.0 << 0;
        row("scroll of infinities", PageCall::Scroll, {-qInf(), nan}) << start << 56.0 << 0;
        row("scroll of maps", PageCall::Scroll, {QVariantMap{{QStringLiteral("top"), 1}}, QVariantList{}})
            << start << 56.0 << 0;
        row("link as a map", PageCall::Link, {QVariantMap{{QStringLiteral("href"), QStringLiteral("https://a.b")}}})
            << start << 56.0 << 0;
    }

    void survivesBadCalls()
    {
        QFETCH(int, kind);
        QFETCH(QVariantList, args);
        QFETCH(QString, text);
        QFETCH(double, height);
        QFETCH(int, count);
        Host host;
        QSignalSpy links(&host.editor, &PageEditor::linkActivated);
        host.editor.setText(QStringLiteral("start"));
        host.page->finishLoad(true);
        // Forgets what setText() and the load sent, so that the later check for no calls sees just
        // what the bad call caused.
        host.page->calls.clear();
        PageCall{PageCall::Kind(kind), args}.playOn(*host.page);
        // Some effects may arrive through the event loop, so the state is read after the calls
        // queued for the editor have run.
        QVERIFY(drainQueued(&host.editor));
        QCOMPARE(host.editor.text(), text);
        QCOMPARE(host.editor.editorHeight(), height);
        QCOMPARE(host.bridge.visibleCharCount(), count);
        QVERIFY(std::isfinite(host.bridge.scrollTop()) && std::isfinite(host.bridge.scrollBottom()));
        QVERIFY(finiteRect(host.bridge.state().selectionRect));
        QCOMPARE(host.bridge.state().heading, 0);
        // Holds for the accepted 10 MB text as well: what the page reported is not sent back to
        // it.
        QVERIFY(host.page->calls.isEmpty());
        QVERIFY(links.isEmpty());
        QVERIFY(!host.editor.isUpdatingFromJS());
    }

    // Thousands of random calls mixed with native changes and reloads: the
    // host must not crash (run under the sanitizers), and whatever it keeps or
    // sends must stay well formed.
    void randomCalls()
    {
        CallGenerator gen(20240611u);
        Host host;
        QSignalSpy links(&host.editor, &PageEditor::linkActivated);
        host.editor.setText(QStringLiteral("seed text"));
        host.page->finishLoad(true);
        // Separate from the generator's engine, so a change in how arguments are drawn leaves the
        // order of actions alone.
        std::mt19937 rng(7u);
        for (int i = 0; i < 4000; ++i) {
            // Of 20 outcomes one sets a text, one ends a load and 18 play a page call: about 200,
            // 200 and 3600 of the 4000 rounds.
            const int what = std::uniform_int_distribution<int>(0, 19)(rng);
            if (what == 0) {
                host.editor.setText(gen.text());
            } else if (what == 1) {
                host.page->finishLoad(std::uniform_int_distribution<int>(0, 1)(rng) == 1);
            } else {
                gen.call().playOn(*host.page);
            }
            // Checked before draining, so the height must hold its limits at once, not just after
            // the event loop has run.
            QVERIFY(std::isfinite(host.editor.editorHeight()));
            QVERIFY(host.editor.editorHeight() >= 56);
            QVERIFY(!host.editor.isUpdatingFromJS());
            // Draining every hundredth round lets queued work pile up in between, so calls also
            // meet a host with updates still pending.
            if (i % 100 == 0)
                QVERIFY(drainQueued(&host.editor));
            QVERIFY(std::isfinite(host.bridge.scrollTop()) && std::isfinite(host.bridge.scrollBottom()));
            QVERIFY(finiteRect(host.bridge.state().selectionRect));
        }
        // The last drain in the loop was at round 3900; this one delivers what the 99 rounds after
        // it left queued.
        QVERIFY(drainQueued(&host.editor));
        for (const pagescripts::Call &call : std::as_const(host.page->calls))
            QVERIFY2(wellFormedCall(call), qPrintable(pagescripts::script(call).left(200)));
        for (const QList<QVariant> &args : std::as_const(links)) {
            const QString scheme = QUrl(args.at(0).toString()).scheme();
            QVERIFY2(scheme == QLatin1String("https") || scheme == QLatin1String("mailto"), qPrintable(scheme));
        }
        // The generator does reach the deep paths: pushes, accents and links happened.
        QVERIFY(host.page->loads().size() > 1);
        QVERIFY(!host.page->accents().isEmpty());
        // A quarter of the calls are links, a seventh of their first arguments are addresses and
        // five in eight of those are web or mail ones: roughly 80 in 3600, so an empty spy means
        // that good links are refused.
        QVERIFY(!links.isEmpty());
    }
};

QTEST_GUILESS_MAIN(EditorHostInputTest)
#include "tst_EditorHostInput.moc"
