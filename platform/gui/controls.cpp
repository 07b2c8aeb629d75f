/*
 * Creates the controls of the program's windows as Qt widgets and lets the program reach them by
 * number. Each control has a record in one shared map; functions look it up, act on its widget and
 * do nothing, or return an empty value, for an unknown number. Edit fields and drop-down lists
 * placed inside another control start as a record with lazy state and get a widget only when
 * shown, focused or asked for. User actions travel from Qt signals and event filters to
 * raiseControlEvent, while changes made by the program are kept silent.
 */
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QWheelEvent>

#include "platform/gui/registry.h"

namespace gui {
namespace detail {

// Map nodes stay where they are as others are added, so a pointer or reference to a record remains
// valid until that record is erased.
std::map<int, ControlRecord>& controls()
{
    static std::map<int, ControlRecord> records;
    return records;
}

ControlRecord* findControl(int id)
{
    auto& all = controls();
    const auto it = all.find(id);
    return it == all.end() ? nullptr : &it->second;
}

namespace {
// Only a field the user can see speaks for the user: a hidden one that still receives focus or
// keys (Qt gives the focus back to it when a menu or a dialog closes) raises nothing.
void raiseFieldEvent(const QWidget* field, int window, int id, EventType type)
{
    if (field->isVisible())
        raiseControlEvent(window, id, type);
}

// The scrollable area a widget sits in (the cell area of a table), or null when none holds it.
QWidget* scrollingViewportAbove(QWidget* widget)
{
    // The viewport test matters because a scroll area is also the ancestor of its scroll bars,
    // which are not what should scroll. The walk ends at the window, so an area outside it is not
    // considered.
    for (QWidget* w = widget->parentWidget(); w && !w->isWindow(); w = w->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w->parentWidget()); area && area->viewport() == w)
            return w;
    return nullptr;
}

// The wheel never steps a drop-down list, a spinner or a number field, in any window: a
// turn meant to scroll would change a value or a setting unseen. It scrolls the area that holds
// the control instead, if any. An opened drop-down is a window of its own and scrolls as usual.
class WheelPassesThrough : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        auto* control = static_cast<QWidget*>(object);
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (QWidget* area = scrollingViewportAbove(control)) {
            // The position is converted to the area's coordinates, since the original one is
            // relative to the control. sendEvent delivers before it returns, so the event can live
            // on the stack.
            QWheelEvent passed(control->mapTo(area, wheel->position()), wheel->globalPosition(), wheel->pixelDelta(),
                               wheel->angleDelta(), wheel->buttons(), wheel->modifiers(), wheel->phase(),
                               wheel->inverted(), wheel->source());
            QCoreApplication::sendEvent(area, &passed);
        }
        // Stops the event even when there is no area to scroll; otherwise the control would step
        // its value after all.
        return true;
    }
};

void letWheelPass(QWidget* control)
{
    // The filter keeps no state, so one object serves every control and lives as long as the
    // program.
    static WheelPassesThrough* filter = new WheelPassesThrough;
    control->installEventFilter(filter);
}

// What Qt says as the keyboard goes to a drop-down, the menu bar, a menu or another window, and
// as it comes back from there.
bool lendingReason(Qt::FocusReason reason)
{
    return reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason || reason == Qt::ActiveWindowFocusReason;
}

// Focus and the return key of edit fields and drop-down lists, which Qt reports only as events.
class FieldEvents : public QObject {
public:
    // Finds the record through the controlId property that tag sets. It returns false on every
    // path, so the field still handles each event itself and this only listens.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        const int id = object->property("controlId").toInt();
        auto* control = findControl(id);
        // A widget can still receive events after its record was erased, or its number may belong
        // to a newer widget; neither may raise an event under that number.
        if (!control || control->widget != object)
            return false;
        auto* field = static_cast<QWidget*>(object);
        if (event->type() == QEvent::FocusOut) {
            // The keyboard lent to the control's own drop-down, the menu bar, a menu or another
            // window (a dialog, or the window's contents disabled while one is open) comes back to
            // it later: that is no new focus.
            const QWidget* next = QApplication::focusWidget();
            // Remembered on the widget until the next FocusIn. Besides the reason, a missing next
            // widget or one in another window counts as lending too.
            field->setProperty("keyboardLent", lendingReason(static_cast<QFocusEvent*>(event)->reason()) || !next ||
                                                   next->window() != field->window());
        } else if (event->type() == QEvent::FocusIn) {
            // Both ends must agree. Leaving for a dialog and returning as its window closes raises
            // nothing, but leaving for a menu and then clicking into the field is a new focus and
            // is reported.
            const bool comesBack =
                field->property("keyboardLent").toBool() && lendingReason(static_cast<QFocusEvent*>(event)->reason());
            field->setProperty("keyboardLent", false);
            if (!comesBack)
                raiseFieldEvent(field, control->window, id, EventType::Focus);
        } else if (event->type() == QEvent::KeyPress && control->kind == ControlKind::Combo) {
            // Key_Return is the main keyboard's key and Key_Enter the keypad's. Edit fields are
            // left out here because they report theirs through returnPressed.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                raiseFieldEvent(field, control->window, id, EventType::ReturnKey);
        }
        return false;
    }
};

FieldEvents* fieldEvents()
{
    static FieldEvents* filter = new FieldEvents;
    return filter;
}

void tag(QWidget* widget, int id) { widget->setProperty("controlId", id); }

QWidget* createEdit(ControlRecord& control)
{
    auto* edit = new QLineEdit(parentWidgetFor(control.window, control.parentControl));
    tag(edit, control.id);
    // The pattern also accepts an empty field. That matters because QLineEdit emits returnPressed
    // only for text its validator accepts.
    if (control.lazy->digitsOnly)
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    edit->setText(qs(control.lazy->text));
    edit->setCursorPosition(control.lazy->caret);
    // The handlers keep the numbers rather than the record, because forgetWindowControls can erase
    // the record while the widget still exists.
    const int window = control.window, id = control.id;
    // textEdited fires for the user's typing but not for setText, so text set by the program does
    // not come back as a Change.
    QObject::connect(edit, &QLineEdit::textEdited, edit,
                     [edit, window, id] { raiseFieldEvent(edit, window, id, EventType::Change); });
    QObject::connect(edit, &QLineEdit::returnPressed, edit,
                     [edit, window, id] { raiseFieldEvent(edit, window, id, EventType::ReturnKey); });
    edit->installEventFilter(fieldEvents());
    letWheelPass(edit);
    return edit;
}

QWidget* createCombo(ControlRecord& control)
{
    auto* combo = new QComboBox(parentWidgetFor(control.window, control.parentControl));
    tag(combo, control.id);
    combo->setMaxVisibleItems(20);
    for (const auto& [text, data] : control.lazy->items)
        combo->addItem(qs(text), QVariant::fromValue<qlonglong>(data));
    // Adding to an empty QComboBox selects the first entry, so the stored selection, which may be
    // -1 for none, is applied after the items.
    combo->setCurrentIndex(control.lazy->selection);
    // Qt would also focus a list under a turning wheel; a click or the keyboard focuses it here.
    combo->setFocusPolicy(Qt::StrongFocus);
    const int window = control.window, id = control.id;
    // activated is emitted when the user picks an entry, even the one already selected, and not
    // when the program sets the index.
    QObject::connect(combo, qOverload<int>(&QComboBox::activated), combo,
                     [combo, window, id] { raiseFieldEvent(combo, window, id, EventType::Change); });
    combo->installEventFilter(fieldEvents());
    letWheelPass(combo);
    return combo;
}

// Null for an unknown control, one of another kind or one without a widget yet. Callers use that
// null to fall back to the lazy state.
QComboBox* comboWidget(ControlRecord* c) { return c ? qobject_cast<QComboBox*>(c->widget.data()) : nullptr; }
QLineEdit* editWidget(ControlRecord* c) { return c ? qobject_cast<QLineEdit*>(c->widget.data()) : nullptr; }
}  // namespace

// A control inside a table or list goes into its viewport, so its rectangle counts from the cell
// area and it scrolls and clips with the cells. An unknown parent number, such as -1, leads to the
// window's client area.
QWidget* parentWidgetFor(int window, int parentControl)
{
    if (auto* parent = findControl(parentControl)) {
        if (auto* view = qobject_cast<QAbstractItemView*>(parent->widget.data()))
            return view->viewport();
        return parent->widget;
    }
    auto* record = findWindow(window);
    return record ? record->client.data() : nullptr;
}

ControlRecord& addControl(int window, int id, ControlKind kind, Rect r, QWidget* widget, int parentControl)
{
    // Reusing a number replaces the old control, so there is never more than one record or widget
    // under it.
    destroyControl(id);
    ControlRecord& control = controls()[id];
    control.id = id;
    control.window = window;
    control.kind = kind;
    control.rect = r;
    control.parentControl = parentControl;
    control.widget = widget;
    // Lazy controls arrive here with a null widget; materialise later gives them the stored
    // rectangle. The explicit show is needed because Qt leaves a child added to an already visible
    // window hidden.
    if (widget) {
        tag(widget, id);
        widget->setGeometry(r.x, r.y, r.w, r.h);
        widget->show();
    }
    return control;
}

// Builds the widget from the lazy state on the first call and returns the existing one afterwards.
// Only edit fields and drop-downs have lazy state, hence the choice between two. The lazy state is
// not updated once the widget exists, so readers must look at the widget first.
QWidget* materialise(ControlRecord& control)
{
    if (control.widget || !control.lazy)
        return control.widget;
    QWidget* widget = control.kind == ControlKind::Edit ? createEdit(control) : createCombo(control);
    // Stored before applyVisibility, which does nothing for a record without a widget.
    control.widget = widget;
    widget->setGeometry(control.rect.x, control.rect.y, control.rect.w, control.rect.h);
    // enableControl may have been called before there was a widget, when it could only set the
    // flag.
    widget->setEnabled(control.enabled);
    applyVisibility(control);
    return widget;
}

namespace {
// A control inside another one (an editor over a table cell) gives the focus back to that one as
// it hides, so that keys, and the focus Qt restores after a menu or a dialog, never reach it hidden.
// (Qt would leave the focus on it and step the table's current cell instead.) A window's own
// controls pass the focus on along the tab order, as Qt does.
void releaseFocus(const ControlRecord& control)
{
    auto* container = findControl(control.parentControl);
    // This is the focus the window remembers, which it has even while another window is active. It
    // may be a child of the control, hence the isAncestorOf test.
    QWidget* focused = control.widget->window()->focusWidget();
    if (!container || !focused || (focused != control.widget && !control.widget->isAncestorOf(focused)))
        return;
    if (container->widget)
        container->widget->setFocus(Qt::OtherFocusReason);
    // The container may not take the focus, for instance while disabled; clearing it then still
    // keeps it off the hidden control.
    if (control.widget->window()->focusWidget() == focused)
        focused->clearFocus();
}
}  // namespace

// Combines the control's own visible flag with its tab page. A control on page 2 with visible set
// is hidden while page 0 is current, but its flag stays true, so turning to page 2 shows it again.
void applyVisibility(ControlRecord& control)
{
    if (!control.widget)
        return;
    bool shown = control.visible;
    if (control.tabPanel >= 0)
        if (auto* panel = findControl(control.tabPanel))
            if (auto* tabs = qobject_cast<QTabWidget*>(panel->widget.data()))
                shown = shown && tabs->currentIndex() == control.tabPage;
    // Must come before setVisible, because Qt moves the focus on by itself as soon as a focused
    // widget hides.
    if (!shown)
        releaseFocus(control);
    control.widget->setVisible(shown);
    // Tab controls are laid over the panel rather than put inside its pages, so they have to be
    // above it to be seen and clicked.
    if (shown)
        control.widget->raise();
}

// Drops the records only and deletes no widget. erase returns the following element, which keeps
// the loop valid while it removes.
void forgetWindowControls(int window)
{
    auto& all = controls();
    for (auto it = all.begin(); it != all.end();)
        it = it->second.window == window ? all.erase(it) : std::next(it);
}

}  // namespace detail

using namespace detail;

void button(int window, int id, Rect r, std::string_view text)
{
    auto* widget = new QPushButton(qs(text), parentWidgetFor(window, -1));
    // Inside a QDialog, Return pressed in a field would otherwise click an auto-default button.
    widget->setAutoDefault(false);
    addControl(window, id, ControlKind::Button, r, widget);
    QObject::connect(widget, &QPushButton::clicked, widget, [window, id] { raiseControlEvent(window, id, EventType::Click); });
}

namespace detail {
Qt::Alignment alignmentOf(Align align)
{
    return align == Align::Centre ? Qt::AlignHCenter : align == Align::Right ? Qt::AlignRight : Qt::AlignLeft;
}
}  // namespace detail

void label(int window, int id, Rect r, std::string_view text, Align align, Rgb background)
{
    auto* widget = new QLabel(qs(text), parentWidgetFor(window, -1));
    widget->setAlignment(alignmentOf(align) | Qt::AlignVCenter);
    // Without a colour of its own the label stays transparent and shows what is behind it.
    if (!background.isNone) {
        widget->setAutoFillBackground(true);
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, QColor(background.r, background.g, background.b));
        widget->setPalette(palette);
    }
    addControl(window, id, ControlKind::Label, r, widget);
}

void picture(int window, int id, Rect r, const std::uint8_t* rgba, int width, int height)
{
    auto* widget = new QLabel(parentWidgetFor(window, -1));
    // The QImage only refers to the caller's pixels, at width * 4 bytes a row (64 for 16 pixels).
    // copy gives it its own, so rgba need last no longer than this call. Missing or empty pixel
    // data leaves the label blank.
    if (rgba && width > 0 && height > 0)
        widget->setPixmap(QPixmap::fromImage(QImage(rgba, width, height, width * 4, QImage::Format_RGBA8888).copy()));
    addControl(window, id, ControlKind::Picture, r, widget);
}

void frame(int window, int id, Rect r, std::string_view caption)
{
    auto* widget = new QGroupBox(qs(caption), parentWidgetFor(window, -1));
    addControl(window, id, ControlKind::Frame, r, widget);
    // Goes beneath its siblings, so controls already placed within its rectangle are not covered.
    widget->lower();
}

void checkBox(int window, int id, Rect r, std::string_view text)
{
    auto* widget = new QCheckBox(qs(text), parentWidgetFor(window, -1));
    addControl(window, id, ControlKind::CheckBox, r, widget);
    // clicked reports the user's action; setChecked, which setState uses, does not emit it.
    QObject::connect(widget, &QCheckBox::clicked, widget, [window, id] { raiseControlEvent(window, id, EventType::Click); });
}

void comboBox(int window, int id, Rect r, int parentControl)
{
    ControlRecord& control = addControl(window, id, ControlKind::Combo, r, nullptr, parentControl);
    // Needed even when the widget follows at once, since materialise builds only from lazy state.
    control.lazy = std::make_unique<LazyState>();
    if (parentControl < 0)
        materialise(control);
}

void editField(int window, int id, Rect r, int parentControl, bool digitsOnly)
{
    ControlRecord& control = addControl(window, id, ControlKind::Edit, r, nullptr, parentControl);
    control.lazy = std::make_unique<LazyState>();
    // Set before materialise, because createEdit reads it once to decide on the validator.
    control.lazy->digitsOnly = digitsOnly;
    if (parentControl < 0)
        materialise(control);
}

void spinner(int window, int id, Rect r, int minimum, int maximum)
{
    auto* widget = new QSpinBox(parentWidgetFor(window, -1));
    widget->setRange(minimum, maximum);
    // A spinner takes the keyboard from a click or the tab key, never from a passing wheel.
    widget->setFocusPolicy(Qt::StrongFocus);
    letWheelPass(widget);
    addControl(window, id, ControlKind::Spinner, r, widget);
    // Programmatic changes are made under a signal blocker, so this reports only the user's.
    QObject::connect(widget, qOverload<int>(&QSpinBox::valueChanged), widget,
                     [window, id] { raiseControlEvent(window, id, EventType::Change); });
}

void textArea(int window, int id, Rect r, bool wordWrap)
{
    auto* widget = new QPlainTextEdit(parentWidgetFor(window, -1));
    widget->setReadOnly(true);
    widget->setLineWrapMode(wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    // At the limit Qt removes lines from the top as new ones arrive, so a long-running trace keeps
    // its latest part.
    widget->setMaximumBlockCount(textAreaLineLimit);
    addControl(window, id, ControlKind::TextArea, r, widget);
}

void tabPanel(int window, int id, Rect r, const std::vector<std::string>& tabs)
{
    auto* widget = new QTabWidget(parentWidgetFor(window, -1));
    // The controls of a page are laid over the panel from its top edge, so the tabs go below them.
    widget->setTabPosition(QTabWidget::South);
    // The pages stay empty. The controls are siblings of the panel, and placeOnTab ties them to a
    // page by number.
    for (const auto& caption : tabs)
        widget->addTab(new QWidget, qs(caption));
    addControl(window, id, ControlKind::TabPanel, r, widget);
    widget->lower();
    // Connected after the pages are added, since adding the first one already changes the current
    // page. From then on each change re-evaluates the controls tied to this panel.
    QObject::connect(widget, &QTabWidget::currentChanged, widget, [id] {
        for (auto& [number, control] : controls())
            if (control.tabPanel == id)
                applyVisibility(control);
    });
}

void placeOnTab(int tabPanelId, int page, int id)
{
    // Pages count from 0. The visibility is applied at once, so a control placed on a page that is
    // not current disappears immediately.
    if (auto* control = findControl(id)) {
        control->tabPanel = tabPanelId;
        control->tabPage = page;
        applyVisibility(*control);
    }
}

void splitter(int window, int id, Rect r, int leftControl, int rightControl)
{
    auto* widget = new QSplitter(Qt::Horizontal, parentWidgetFor(window, -1));
    widget->setChildrenCollapsible(false);
    // Both controls must already have widgets. addWidget moves them into the splitter in this
    // order, which makes the first the left part.
    for (int child : {leftControl, rightControl})
        if (auto* control = findControl(child); control && control->widget)
            widget->addWidget(control->widget);
    // The left part keeps its width as the splitter grows or shrinks; the right one takes the rest.
    // Sharing the change out in proportion would move a divider nobody touched.
    widget->setStretchFactor(0, 0);
    widget->setStretchFactor(1, 1);
    addControl(window, id, ControlKind::Splitter, r, widget);
}

bool controlExists(int id) { return findControl(id) != nullptr; }

void destroyControl(int id)
{
    auto* control = findControl(id);
    if (!control)
        return;
    // Lines still waiting for this number must not reach a later control that reuses it.
    dropPendingLines(id);
    QWidget* widget = control->widget;
    // The record goes before the widget: focus events sent while the widget is being deleted then
    // find no record in FieldEvents and raise nothing. For a lazy control the pointer is null and
    // delete does nothing.
    controls().erase(id);
    delete widget;
}

void moveControl(int id, Rect r)
{
    if (auto* control = findControl(id)) {
        // Kept even without a widget, as materialise places the new widget by it.
        control->rect = r;
        if (control->widget)
            control->widget->setGeometry(r.x, r.y, r.w, r.h);
    }
}

Rect controlRect(int id)
{
    auto* control = findControl(id);
    if (!control)
        return {};
    // The widget's geometry is preferred because a splitter moves its parts without updating the
    // stored rectangle.
    if (control->widget) {
        const QRect g = control->widget->geometry();
        return {g.x(), g.y(), g.width(), g.height()};
    }
    return control->rect;
}

void showControl(int id, bool show)
{
    auto* control = findControl(id);
    if (!control)
        return;
    // Set before materialise, which already applies the visibility. Hiding a lazy control builds
    // no widget.
    control->visible = show;
    if (show)
        materialise(*control);
    applyVisibility(*control);
}

bool controlVisible(int id)
{
    auto* control = findControl(id);
    // Answers what showControl last asked for, not what is on the screen: a control on a
    // background tab page still counts as visible.
    return control && control->visible;
}

void enableControl(int id, bool enabled)
{
    if (auto* control = findControl(id)) {
        control->enabled = enabled;
        if (control->widget)
            control->widget->setEnabled(enabled);
    }
}

bool controlEnabled(int id)
{
    auto* control = findControl(id);
    // The control's own flag; it stays true while the whole window is disabled.
    return control && control->enabled;
}

void setText(int id, std::string_view text)
{
    auto* control = findControl(id);
    if (!control)
        return;
    const QString value = qs(text);
    if (control->kind == ControlKind::Edit && !control->widget) {
        control->lazy->text = std::string(text);
        // The caret goes to the end, as QLineEdit::setText would put it, counted in QString units
        // and not in bytes.
        control->lazy->caret = static_cast<int>(value.size());
        return;
    }
    // For a lazy drop-down this is null, which the blocker and the casts accept, so nothing
    // happens. Drop-downs are missing from the chain below altogether; their selection is changed
    // through setState.
    QWidget* w = control->widget;
    const QSignalBlocker block(w);
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setText(value);
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(value);
    else if (auto* labelWidget = qobject_cast<QLabel*>(w))
        labelWidget->setText(value);
    else if (auto* area = qobject_cast<QPlainTextEdit*>(w)) {
        // Lines queued before this call would otherwise appear after the new text.
        dropPendingLines(id);
        area->setPlainText(value);
        area->setProperty("hasLines", !value.isEmpty());
    }
    else if (auto* group = qobject_cast<QGroupBox*>(w))
        group->setTitle(value);
    else if (auto* spin = qobject_cast<QSpinBox*>(w))
        spin->setValue(value.toInt());
}

std::string text(int id)
{
    auto* control = findControl(id);
    if (!control)
        return {};
    // Puts queued lines into the text area first, so the answer includes them.
    flushPendingLines(id);
    if (control->lazy && !control->widget) {
        if (control->kind == ControlKind::Edit)
            return control->lazy->text;
        // The selection is -1 when nothing is chosen, which gives an empty text, the same as a
        // built drop-down without a selection.
        const int s = control->lazy->selection;
        return s >= 0 && s < static_cast<int>(control->lazy->items.size()) ? control->lazy->items[static_cast<std::size_t>(s)].first
                                                                          : std::string();
    }
    QWidget* w = control->widget;
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return str(edit->text());
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->currentIndex() < 0 ? std::string() : str(combo->currentText());
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return str(button->text());
    if (auto* labelWidget = qobject_cast<QLabel*>(w))
        return str(labelWidget->text());
    if (auto* area = qobject_cast<QPlainTextEdit*>(w))
        return str(area->toPlainText());
    if (auto* group = qobject_cast<QGroupBox*>(w))
        return str(group->title());
    if (auto* spin = qobject_cast<QSpinBox*>(w))
        return str(spin->text());
    return {};
}

void setFont(int id, std::string_view family, int points)
{
    auto* control = findControl(id);
    // Nothing is stored for later, so a font set before a lazy field has its widget has no effect.
    if (!control || !control->widget)
        return;
    QFont font = control->widget->font();
    // A family that is not installed is skipped and the present one stays; the size is applied
    // either way.
    if (QFontDatabase::families().contains(qs(family)))
        font.setFamily(qs(family));
    font.setPointSize(points);
    control->widget->setFont(font);
}

void setFocus(int id)
{
    // Builds a lazy field if necessary, but does not change its visible flag.
    if (auto* control = findControl(id))
        if (QWidget* w = materialise(*control)) {
            w->setFocus();
            // Typing replaces the whole text of a field the program hands the keyboard to.
            if (auto* edit = qobject_cast<QLineEdit*>(w))
                edit->selectAll();
        }
}

void repaintControl(int id)
{
    if (auto* control = findControl(id); control && control->widget)
        control->widget->update();
}

void setState(int id, int value)
{
    auto* control = findControl(id);
    if (!control)
        return;
    if (control->kind == ControlKind::Combo && !control->widget) {
        // An index outside the list becomes -1: with 3 items, 2 is kept and 3 clears the
        // selection. Items therefore have to be added before one is selected.
        control->lazy->selection = value >= 0 && value < static_cast<int>(control->lazy->items.size()) ? value : -1;
        return;
    }
    QWidget* w = control->widget;
    // Stops the spinner's valueChanged in particular, which would otherwise report the program's
    // change as the user's.
    const QSignalBlocker block(w);
    if (auto* combo = qobject_cast<QComboBox*>(w))
        combo->setCurrentIndex(value);
    else if (auto* box = qobject_cast<QCheckBox*>(w))
        box->setChecked(value != 0);
    else if (auto* spin = qobject_cast<QSpinBox*>(w))
        spin->setValue(value);
    else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        tabs->setCurrentIndex(value);
        // The blocker also silences currentChanged, so the handler connected in tabPanel does not
        // run and its work is done here.
        for (auto& [number, c] : controls())
            if (c.tabPanel == id)
                applyVisibility(c);
    }
}

int state(int id)
{
    auto* control = findControl(id);
    if (!control)
        return 0;
    // -1 means no selection, here as in a built drop-down. An unknown number or a kind without a
    // state gives 0, which cannot be told from a first entry or an unticked box.
    if (control->kind == ControlKind::Combo && !control->widget)
        return control->lazy->selection;
    QWidget* w = control->widget;
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->currentIndex();
    if (auto* box = qobject_cast<QCheckBox*>(w))
        return box->isChecked() ? 1 : 0;
    if (auto* spin = qobject_cast<QSpinBox*>(w))
        return spin->value();
    if (auto* tabs = qobject_cast<QTabWidget*>(w))
        return tabs->currentIndex();
    return 0;
}

void clearItems(int id)
{
    auto* control = findControl(id);
    if (!control)
        return;
    if (auto* combo = comboWidget(control)) {
        const QSignalBlocker block(combo);
        combo->clear();
    } else if (control->lazy) {
        control->lazy->items.clear();
        // Matches QComboBox::clear, which leaves no selection either.
        control->lazy->selection = -1;
    }
}

void addItem(int id, std::string_view itemText, long data)
{
    auto* control = findControl(id);
    if (!control)
        return;
    if (auto* combo = comboWidget(control)) {
        const QSignalBlocker block(combo);
        // Stored as qlonglong, the type itemData reads back.
        combo->addItem(qs(itemText), QVariant::fromValue<qlonglong>(data));
        if (combo->count() == 1)
            combo->setCurrentIndex(-1);  // a list starts without a selection
    } else if (control->lazy) {
        control->lazy->items.emplace_back(std::string(itemText), data);
    }
}

int itemCount(int id)
{
    auto* control = findControl(id);
    if (auto* combo = comboWidget(control))
        return combo->count();
    return control && control->lazy ? static_cast<int>(control->lazy->items.size()) : 0;
}

std::string itemText(int id, int position)
{
    auto* control = findControl(id);
    // Qt answers a position out of range with an empty string, so only the lazy branch checks it.
    if (auto* combo = comboWidget(control))
        return str(combo->itemText(position));
    if (control && control->lazy && position >= 0 && position < static_cast<int>(control->lazy->items.size()))
        return control->lazy->items[static_cast<std::size_t>(position)].first;
    return {};
}

long itemData(int id, int position)
{
    auto* control = findControl(id);
    // 0 stands for a position out of range as well as for an item whose data is 0; callers that
    // must tell them apart compare with itemCount.
    if (auto* combo = comboWidget(control))
        return position >= 0 && position < combo->count() ? static_cast<long>(combo->itemData(position).toLongLong()) : 0;
    if (control && control->lazy && position >= 0 && position < static_cast<int>(control->lazy->items.size()))
        return control->lazy->items[static_cast<std::size_t>(position)].second;
    return 0;
}

int caretPosition(int id)
{
    auto* control = findControl(id);
    // With text selected the caret counts as the start of the selection: after setFocus has
    // selected all of "1234" the cursor is at 4, but the answer is 0.
    if (auto* edit = editWidget(control))
        return edit->selectionStart() >= 0 ? edit->selectionStart() : edit->cursorPosition();
    return control && control->lazy ? control->lazy->caret : 0;
}

void setCaretPosition(int id, int position)
{
    auto* control = findControl(id);
    // Moving the cursor also drops a selection, so a call after setFocus undoes its select-all.
    if (auto* edit = editWidget(control))
        edit->setCursorPosition(position);
    else if (control && control->lazy)
        control->lazy->caret = position;
}

void setSplitterPosition(int id, int position)
{
    auto* control = findControl(id);
    auto* split = control ? qobject_cast<QSplitter*>(control->widget.data()) : nullptr;
    if (!split || split->count() < 2)
        return;
    // A splitter 505 wide with a handle of 5 has 500 to share, so position 200 gives 200 and 300.
    // A position beyond the room raises the total to leave the right part 1; Qt then fits both to
    // the real width.
    const int total = std::max(split->width() - split->handleWidth(), position + 1);
    split->setSizes({position, total - position});
}

int splitterPosition(int id)
{
    auto* control = findControl(id);
    auto* split = control ? qobject_cast<QSplitter*>(control->widget.data()) : nullptr;
    if (!split || split->count() < 2)
        return 0;
    // The left part's present width, including any move of the divider by the user.
    return split->sizes().value(0);
}

QWidget* widgetOf(int id)
{
    // Asking for the widget of a lazy field builds it, so afterwards its content lives in the
    // widget.
    auto* control = findControl(id);
    return control ? materialise(*control) : nullptr;
}

}  // namespace gui
