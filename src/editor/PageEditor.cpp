// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/PageEditor.h"

#include "editor/EditorBridge.h"
#include "editor/PageScripts.h"
#include "editor/PendingKeys.h"

#include <QMetaType>
#include <QRectF>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

std::optional<QVariantMap> asMap(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
        return value.toMap();
    case QMetaType::QVariantHash: {
        const QVariantHash hash = value.toHash();
        QVariantMap map;
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            map.insert(it.key(), it.value());
        return map;
    }
    default:
        return std::nullopt;
    }
}

// A JSON number. Booleans and numeric strings are not numbers, and neither are
// NaN or the infinities, which JSON cannot carry and which would poison any
// arithmetic downstream (window heights, scroll fades).
std::optional<double> asNumber(const QVariant &value)
{
    double d = 0;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        d = value.toDouble();
        break;
    default:
        return std::nullopt;
    }
    if (!std::isfinite(d))
        return std::nullopt;
    return d;
}

// An integer that fits an int. Decoded JSON may hand integers over as doubles,
// so 2.0 counts and 2.5 does not.
std::optional<int> asInt(const QVariant &value)
{
    const std::optional<double> d = asNumber(value);
    if (!d || std::trunc(*d) != *d)
        return std::nullopt;
    if (*d < double(std::numeric_limits<int>::min()) || *d > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(*d);
}

bool asBool(const QVariant &value)
{
    return value.typeId() == QMetaType::Bool && value.toBool();
}

bool allNumbers(const QVariantMap &map)
{
    return std::all_of(map.cbegin(), map.cend(), [](const QVariant &v) { return asNumber(v).has_value(); });
}

double numberOrZero(const QVariantMap &map, const QString &key)
{
    return asNumber(map.value(key)).value_or(0);
}

} // namespace

PageEditor::PageEditor(EditorPage *page, EditorBridge *bridge, QObject *parent)
    : QObject(parent)
    , m_page(page)
    , m_bridge(bridge)
{
    if (!page)
        return;
    page->setParent(this);
    connectPage(page);
    page->load();
}

PageEditor::PageEditor(EditorPage *page, EditorBridge *bridge, const QString &text, bool pageReady, QObject *parent)
    : QObject(parent)
    , m_page(page)
    , m_bridge(bridge)
    , m_text(text)
{
    m_ownsPage = false;
    if (!page)
        return;
    connectPage(page);
    if (pageReady)
        onPageReady();
}

void PageEditor::connectPage(EditorPage *page)
{
    connect(page, &EditorPage::ready, this, &PageEditor::onPageReady);
    connect(page, &EditorPage::contentReported, this, &PageEditor::onContentReported);
    connect(page, &EditorPage::formatReported, this, &PageEditor::onFormatReported);
    connect(page, &EditorPage::scrollReported, this, &PageEditor::onScrollReported);
    connect(page, &EditorPage::linkOpenRequested, this, &PageEditor::handleLink);
    // A note takes typing from the moment it shows, but its page takes keys
    // only once it shows the text: keys typed before then would be lost.
    if (QWidget *view = page->widget())
        m_pendingKeys = new PendingKeys(view, this);
    if (m_bridge) {
        m_bridge->setEditor(this);
        // Several page editors may have served this bridge; the commands go to the current one.
        const auto ifCurrent = [this](void (PageEditor::*command)()) {
            return [this, command] {
                if (m_bridge && m_bridge->editor() == this)
                    (this->*command)();
            };
        };
        connect(m_bridge, &EditorBridge::blurRequested, this, ifCurrent(&PageEditor::blur));
        connect(m_bridge, &EditorBridge::focusRequested, this, ifCurrent(&PageEditor::focus));
        connect(m_bridge, &EditorBridge::focusAtEndRequested, this, ifCurrent(&PageEditor::focusAtEnd));
    }
}

PageEditor::~PageEditor()
{
    // Drop the page before our members go, so nothing it emits while dying
    // reaches a half-destroyed host.
    delete m_pendingKeys;
    m_pendingKeys = nullptr;
    if (EditorPage *page = m_page.data()) {
        disconnect(page, nullptr, this, nullptr);
        if (m_bridge && m_bridge->editor() == this)
            m_bridge->setEditor(nullptr);
        if (m_ownsPage)
            delete page;
    }
}

bool PageEditor::isHoldingKeys() const
{
    return m_pendingKeys && m_pendingKeys->isHolding();
}

void PageEditor::releaseKeysAfterScripts()
{
    if (!isHoldingKeys() || !m_page)
        return;
    // What the textShown() listeners sent (the caret) runs first, so the
    // keys land where the caret is. A page that drops the scripts (it
    // reloads) shows the text again later and asks again then.
    m_page->afterScripts([self = QPointer<PageEditor>(this)] {
        if (self && self->m_pendingKeys)
            self->m_pendingKeys->release();
    });
}

void PageEditor::setText(const QString &text)
{
    m_text = text;
    if (m_bridge && !m_bridge->editor() && m_page)
        m_bridge->setEditor(this);
    if (!m_isLoaded)
        return; // the load sends whatever the text is then
    if (m_isUpdatingFromJS)
        return; // the text came from the page
    if (equalsLastSynced(text))
        return;
    pushContent(text);
}

bool PageEditor::equalsLastSynced(const QString &text) const
{
    if (text == m_lastSyncedText)
        return true;
    return text.normalized(QString::NormalizationForm_C) == m_lastSyncedCanonical;
}

void PageEditor::pushContent(const QString &text)
{
    if (!m_page)
        return;
    m_expectingInitEcho = !text.isEmpty();
    call(pagescripts::LoadMarkdown{text});
    m_lastSyncedText = text;
    m_lastSyncedCanonical = text.normalized(QString::NormalizationForm_C);
}

void PageEditor::onPageReady()
{
    // Only a page that said it is ready gets text: one that failed to load
    // (e.g. the page file is missing) or cannot reach us never does, and
    // its view stays empty rather than holding text nobody would save.
    m_isLoaded = true;
    m_awaitingTextShown = true;
    pushContent(m_text);
    if (m_bridge)
        setAccent(m_bridge->pendingAccent());
}

void PageEditor::call(const pagescripts::Call &pageCall)
{
    if (m_page)
        m_page->call(pageCall);
}

void PageEditor::toggle(pagescripts::Toggle format)
{
    call(pagescripts::ToggleFormat{format});
}

void PageEditor::setHeading(int level)
{
    call(pagescripts::SetHeading{level});
}

void PageEditor::focus()
{
    call(pagescripts::Focus{});
}

void PageEditor::focusAtEnd()
{
    call(pagescripts::FocusEnd{});
}

void PageEditor::blur()
{
    call(pagescripts::Blur{});
}

void PageEditor::placeCaretAt(QPointF point)
{
    call(pagescripts::PlaceCaretAt{point});
}

void PageEditor::ctrlClickAt(QPointF point)
{
    call(pagescripts::CtrlClickAt{point});
}

void PageEditor::setAccent(const QString &accent)
{
    if (pagescripts::isPlausibleAccent(accent))
        call(pagescripts::SetAccent{accent});
}

void PageEditor::setEdgeFades(int topHeight, int bottomHeight)
{
    call(pagescripts::SetEdgeFades{topHeight, bottomHeight});
}

void PageEditor::clearPage()
{
    call(pagescripts::LoadMarkdown{});
}

// Formatting and scroll reports go through the event loop, in arrival
// order; the bridge is looked up when they run.
void PageEditor::onFormatReported(const QVariant &state)
{
    if (const std::optional<QVariantMap> toolbar = asMap(state)) {
        QMetaObject::invokeMethod(
            this, [this, t = *toolbar] { applyToolbar(m_bridge, t); }, Qt::QueuedConnection);
    }
}

void PageEditor::onScrollReported(const QVariant &top, const QVariant &bottom)
{
    const std::optional<double> t = asNumber(top);
    const std::optional<double> b = asNumber(bottom);
    if (!t || !b)
        return;
    QMetaObject::invokeMethod(
        this, [this, t = *t, b = *b] { applyScroll(m_bridge, t, b); }, Qt::QueuedConnection);
}

void PageEditor::onContentReported(const QVariant &content, const QVariant &reportedHeight,
                                   const QVariant &reportedLength)
{
    // Listeners of the signals below may tear this host down.
    const QPointer<PageEditor> self(this);
    m_isUpdatingFromJS = true;

    if (content.typeId() == QMetaType::QString) {
        const QString text = content.toString();
        if (m_expectingInitEcho && text.isEmpty() && !m_lastSyncedText.isEmpty()) {
            // The page's empty echo of a push that has not landed yet.
            m_expectingInitEcho = false;
        } else {
            m_expectingInitEcho = false;
            m_lastSyncedText = text;
            m_lastSyncedCanonical = text.normalized(QString::NormalizationForm_C);
            m_text = text;
            emit textChanged(text);
            if (!self)
                return;
        }
        if (m_awaitingTextShown) {
            m_awaitingTextShown = false;
            emit textShown();
            if (!self)
                return;
            releaseKeysAfterScripts();
        }
    }

    if (const std::optional<double> h = asNumber(reportedHeight)) {
        const double height = std::max(*h, notemetrics::kMinEditorHeight);
        if (std::abs(height - m_editorHeight) > 1) {
            m_editorHeight = height;
            emit editorHeightChanged(height);
            if (!self)
                return;
        }
    }

    if (const std::optional<int> length = asInt(reportedLength)) {
        if (m_bridge)
            m_bridge->setVisibleCharCount(*length);
        if (!self)
            return;
    }

    m_isUpdatingFromJS = false;
}

void PageEditor::handleLink(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return;
    const QUrl url(value.toString(), QUrl::StrictMode);
    if (!url.isValid())
        return;
    const QString scheme = url.scheme().toLower();
    const bool web = (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
    const bool mail = scheme == QLatin1String("mailto") && !url.path().isEmpty();
    if (web || mail)
        emit linkActivated(QString::fromUtf8(url.toEncoded()));
}

void PageEditor::applyToolbar(QPointer<EditorBridge> bridge, const QVariantMap &toolbar)
{
    // One report is one assignment: the bridge announces it once, and only
    // when it changes anything.
    if (!bridge)
        return;
    const auto flag = [&toolbar](const char *key) { return asBool(toolbar.value(QLatin1String(key))); };
    FormatState state;
    state.visible = flag("visible");
    state.bold = flag("bold");
    state.italic = flag("italic");
    state.underline = flag("underline");
    state.strike = flag("strike");
    state.heading = asInt(toolbar.value(QStringLiteral("heading"))).value_or(0);
    state.bulletList = flag("bulletList");
    state.orderedList = flag("orderedList");
    state.taskList = flag("taskList");
    state.code = flag("code");
    state.codeBlock = flag("codeBlock");
    state.blockquote = flag("blockquote");

    // A missing or malformed rect keeps the previous one.
    state.selectionRect = bridge->state().selectionRect;
    if (const std::optional<QVariantMap> rect = asMap(toolbar.value(QStringLiteral("rect")));
        rect && allNumbers(*rect)) {
        state.selectionRect =
            QRectF(numberOrZero(*rect, QStringLiteral("x")), numberOrZero(*rect, QStringLiteral("y")),
                   numberOrZero(*rect, QStringLiteral("w")), numberOrZero(*rect, QStringLiteral("h")));
    }
    bridge->setState(state);
}

void PageEditor::applyScroll(QPointer<EditorBridge> bridge, double top, double bottom)
{
    if (!bridge)
        return;
    bridge->setScrollTop(top);
    if (!bridge)
        return;
    bridge->setScrollBottom(bottom);
}
