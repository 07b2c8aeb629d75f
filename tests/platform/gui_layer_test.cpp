/*
 * Drives the GUI layer from both of its sides: the tests build controls through the numbered API,
 * act on the Qt widgets behind them with QTest or hand-made events, and read the outcome from the
 * layer's event queue, its getters or the widgets. The fixture gives each test a fresh window 0
 * and closes all windows after it, so control numbers can be used again. Modal calls return only
 * once answered, so a timer running in their event loop does the looking and clicking. Events stay
 * queued until polled, so a check for silence counts on what earlier steps left there.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableView>
#include <QTreeView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QWheelEvent>

#include <functional>
#include <memory>

#include <thread>

#include "platform/gui/dialogs.h"
#include "platform/gui/gui.h"
#include "platform/gui/message_box.h"

namespace {

class GuiLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs before each test, so initialise is called again and again in one process; closing
        // the windows next leaves number 0 free for openWindow.
        gui::initialise();
        gui::closeAllWindows();
        ASSERT_TRUE(gui::openWindow(0, {0, 0, 600, 400}, "Main", gui::sizable | gui::withMenuAndStatus));
        gui::showWindow(0, true);
    }
    void TearDown() override { gui::closeAllWindows(); }

    // Shows a real message box through the layer and, once it is on the screen, hands it to act
    // (the layer's call does not return before the box is answered).
    static void actOnMessageBox(const std::function<void()>& show, const std::function<void(QPointer<QMessageBox>)>& act)
    {
        QTimer driver;
        // Ticks arrive from the event loop that the box itself runs inside show(). Until a visible
        // QMessageBox is the active modal widget, a tick does nothing and the next one looks
        // again.
        QObject::connect(&driver, &QTimer::timeout, [&] {
            QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // Stopped before act, because act may process events: a further tick would find the
            // same box and run act inside itself.
            driver.stop();
            act(box);
        });
        driver.start(10);
        show();
    }

    // Gives the next real event, or an empty one after fifty polls in a row without any. The loops
    // that drain the queue end on that empty event, so a default Event has to be of kind None.
    gui::Event next()
    {
        for (int i = 0; i < 50; ++i) {
            gui::Event e = gui::pollEvent();
            if (e.kind != gui::EventKind::None)
                return e;
        }
        return {};
    }
};

TEST_F(GuiLayerTest, ButtonClickQueuesAControlEventWithItsWindowAndNumber)
{
    gui::button(0, 1, {10, 10, 100, 30}, "Прочитать");
    QTest::mouseClick(gui::widgetOf(1), Qt::LeftButton);
    const gui::Event e = next();
    EXPECT_EQ(e.kind, gui::EventKind::Control);
    EXPECT_EQ(e.window, 0);
    EXPECT_EQ(e.id, 1);
    EXPECT_EQ(gui::text(1), "Прочитать");
}

TEST_F(GuiLayerTest, ProgramSetTextsRaiseNoEventsButTypingDoes)
{
    gui::editField(0, 77, {10, 50, 100, 20});
    gui::setText(77, "100");
    // Empties the queue before the typing, so a Change found later can only come from the key.
    // Events of other types may turn up here and are let through.
    for (gui::Event e = next(); e.kind != gui::EventKind::None; e = next())
        EXPECT_NE(e.type, gui::EventType::Change);
    auto* edit = qobject_cast<QLineEdit*>(gui::widgetOf(77));
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    // The cursor stands at the end of the text the program set, so the key appends: "100" becomes
    // "1005".
    QTest::keyClicks(edit, "5");
    bool sawChange = false;
    for (gui::Event e = next(); e.kind != gui::EventKind::None; e = next())
        sawChange |= e.id == 77 && e.type == gui::EventType::Change;
    EXPECT_TRUE(sawChange);
    EXPECT_EQ(gui::text(77), "1005");
}

TEST_F(GuiLayerTest, LazyFieldsKeepTheirStateUntilShown)
{
    gui::table(0, 7, {0, 0, 400, 300});
    gui::comboBox(0, 1000, {0, 0, 0, 0}, 7);
    gui::addItem(1000, "0: Нет", 0);
    gui::addItem(1000, "1: Да", 1);
    gui::setState(1000, 1);
    gui::showControl(1000, false);
    // The layer's getters are asked before the test calls widgetOf, so they have to answer from
    // what was set, without help from the test touching the widget. The widget must then agree:
    // two items, index 1 current, hidden.
    EXPECT_EQ(gui::text(1000), "1: Да");
    EXPECT_EQ(gui::itemData(1000, 1), 1);
    auto* combo = qobject_cast<QComboBox*>(gui::widgetOf(1000));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(combo->count(), 2);
    EXPECT_FALSE(combo->isVisible());
}

TEST_F(GuiLayerTest, TableHookRunsAfterTheCheckBoxHasToggled)
{
    gui::table(0, 7, {0, 0, 500, 300});
    gui::tableSetColumns(7, {{"√", 22}, {"Код", 60}, {"Название", 200}});
    for (int r = 0; r < 3; ++r)
        gui::setCellText(7, gui::tableAppendRow(7), 1, "P" + std::to_string(r));
    ASSERT_EQ(gui::tableRowCount(7), 3);
    bool checkedWhenHooked = false;
    int hits = 0;
    gui::setTableHook(7, [&](const gui::TableMessage& m) {
        // Only left-button messages count, so hits must come to exactly 1 for the one click.
        if (m.kind != gui::TableMessage::LeftButton)
            return;
        const auto [row, column] = gui::tableHitTest(7, m.x, m.y);
        ++hits;
        // Read inside the hook on purpose: the row starts unticked, so this is true only if the
        // click has already toggled the box. A hook called before the toggle would store false.
        checkedWhenHooked = row == 1 && column == 0 && gui::rowChecked(7, 1);
    });
    const gui::Rect cell = gui::tableCellRect(7, 1, 0);
    auto* view = qobject_cast<QAbstractItemView*>(gui::widgetOf(7));
    // An item view takes its mouse input through the viewport, so the click goes there and the
    // cell's rectangle is used in viewport coordinates. The point is 5 and 3 pixels in from the
    // cell's corner.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(cell.x + 5, cell.y + 3));
    EXPECT_EQ(hits, 1);
    EXPECT_TRUE(checkedWhenHooked);
}

// One notch of the wheel over the middle of a widget; positive turns away from the user.
void turnWheel(QWidget* widget, int notches)
{
    const QPointF centre(widget->width() / 2.0, widget->height() / 2.0);
    // Qt counts wheel angles in eighths of a degree, and a usual notch is 15 degrees, hence 120
    // for each. The pixel delta stays empty, as with a plain mouse wheel.
    QWheelEvent wheel(centre, widget->mapToGlobal(centre), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

TEST_F(GuiLayerTest, TheWheelStepsNoListAndNoSpinnerButAnOpenedDropDownScrolls)
{
    gui::comboBox(0, 40, {10, 10, 150, 22});
    for (int i = 0; i < 40; ++i)
        gui::addItem(40, std::to_string(i));
    // Both controls start away from the ends of their ranges (index 1 of 0 to 39, value 3 of 0 to
    // 5), so a step in either direction would show.
    gui::setState(40, 1);
    gui::spinner(0, 41, {10, 40, 70, 20}, 0, 5);
    gui::setState(41, 3);
    for (int id : {40, 41})
        for (int notches : {1, -1}) {
            SCOPED_TRACE(std::to_string(id) + " " + std::to_string(notches));
            turnWheel(gui::widgetOf(id), notches);
            EXPECT_EQ(gui::state(40), 1);
            EXPECT_EQ(gui::state(41), 3);
        }
    // The states alone would not reveal a change reported without a lasting effect, so the queue
    // is searched as well.
    for (gui::Event e = next(); e.kind != gui::EventKind::None; e = next())
        EXPECT_NE(e.type, gui::EventType::Change);

    auto* combo = qobject_cast<QComboBox*>(gui::widgetOf(40));
    combo->showPopup();
    QAbstractItemView* dropDown = combo->view();
    ASSERT_TRUE(dropDown->isVisible());
    // Forty items are more than the drop-down shows at once, so its scroll bar has room to move. A
    // notch towards the user must raise the value.
    const int top = dropDown->verticalScrollBar()->value();
    turnWheel(dropDown->viewport(), -1);
    EXPECT_GT(dropDown->verticalScrollBar()->value(), top);
    combo->hidePopup();
}

TEST_F(GuiLayerTest, AHeadingWiderThanItsColumnEndsInAnEllipsis)
{
    gui::table(0, 7, {0, 0, 500, 300});
    gui::tableSetColumns(7, {{"√", 22}, {"Modbus адр. EEPROM", 60}});
    auto* view = qobject_cast<QTableView*>(gui::widgetOf(7));
    ASSERT_NE(view, nullptr);
    // Asks the model anew at each call, because the heading it gives depends on the column's
    // present width.
    const auto shown = [view] { return view->model()->headerData(1, Qt::Horizontal).toString(); };
    EXPECT_TRUE(shown().startsWith(QStringLiteral("Modbus"))) << shown().toStdString();
    EXPECT_TRUE(shown().endsWith(QChar(0x2026))) << shown().toStdString();
    // The text, ellipsis included, is measured in the header's own font and must fit the 60 pixels
    // of the column.
    EXPECT_LT(view->horizontalHeader()->fontMetrics().horizontalAdvance(shown()), 60);

    // Dragged wider, the column shows its whole heading.
    view->horizontalHeader()->resizeSection(1, 300);
    EXPECT_EQ(shown(), QStringLiteral("Modbus адр. EEPROM"));
    // The short heading fits its 22 pixels and must stay whole: the ellipsis is for headings that
    // are too wide.
    EXPECT_EQ(view->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("√"));
}

TEST_F(GuiLayerTest, QtsOwnTextsAreRussian)
{
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ru.qm")))
        GTEST_SKIP() << "Qt's Russian translations are not installed (qt6-translations-l10n, tools/install-deps.sh)";
    const QRegularExpression cyrillic(QStringLiteral("\\p{Cyrillic}"));
    // Collects the texts without a Cyrillic letter instead of stopping at the first, so a failure
    // names them all in one message.
    QStringList english;

    QLineEdit field;
    const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    // Separators carry no text and would otherwise be listed as untranslated.
    for (const QAction* action : menu->actions())
        if (!action->isSeparator() && !action->text().contains(cyrillic))
            english << action->text();

    QFileDialog dialog(nullptr, QStringLiteral("Сохранить параметры"));
    // Only Qt's own dialog is built of child widgets; a native one would have no labels or buttons
    // for findChildren to find.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (!label->text().isEmpty() && !label->text().contains(cyrillic))
            english << label->text();
    const auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    for (const QPushButton* button : buttons->findChildren<QPushButton*>())
        if (!button->text().contains(cyrillic))
            english << button->text();

    EXPECT_TRUE(english.isEmpty()) << english.join(QStringLiteral(", ")).toStdString();
}

// The file dialog's list gives sizes and dates in Russian whatever the desktop's locale (Qt alone
// says "4 bytes" under LANG=C.UTF-8).
TEST_F(GuiLayerTest, FileDialogListsSizesAndDatesInRussian)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("four.pmr")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("1234");
    file.close();
    // The expected texts are formatted by Qt with the same locale instead of being written out
    // here, so the test does not hang on the exact wording or date pattern of one Qt release.
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    const QString expectedDate = russian.toString(QFileInfo(file).lastModified(), QLocale::ShortFormat);

    // With an empty responder the request is not answered by the test program, and the real dialog
    // opens for the timer below to inspect.
    gui::setFileDialogResponder({});
    QString size, date;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // The detail view of Qt's own file dialog goes by this object name. A missing view leaves
        // model null, and the row loop then does nothing.
        const auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        const QAbstractItemModel* model = view ? view->model() : nullptr;
        const QModelIndex root = view ? view->rootIndex() : QModelIndex();
        // The file system model reads the folder in the background, so the first ticks may find no
        // rows. The timer goes on until the size is there. Column 0 holds the name, 1 the size and
        // 3 the date.
        for (int row = 0; model && row < model->rowCount(root); ++row)
            if (model->index(row, 0, root).data().toString() == QStringLiteral("four.pmr")) {
                size = model->index(row, 1, root).data().toString();
                date = model->index(row, 3, root).data().toString();
            }
        if (!size.isEmpty()) {
            driver.stop();
            // Rejecting the dialog lets fileDialog return, and the caller then sees a cancelled
            // request.
            dialog->reject();
        }
    });
    driver.start(10);
    gui::FileDialogRequest request;
    request.title = "Открыть";
    request.folder = folder.path().toStdString();
    request.patterns = {"Файлы параметров (*.pmr)"};
    EXPECT_FALSE(gui::fileDialog(request));
    EXPECT_EQ(size.toStdString(), russian.formattedDataSize(4).toStdString());
    EXPECT_EQ(date.toStdString(), expectedDate.toStdString());
}

TEST_F(GuiLayerTest, TreeIndexesFollowInsertionOrderAndProgramSelectionIsSilent)
{
    gui::tree(0, 6, {0, 0, 200, 300});
    // The second argument is the item's depth and the result its index. Indexes count insertions
    // whatever the depth: going back from depth 2 to depth 1 gives 3, the next number.
    EXPECT_EQ(gui::treeAddItem(6, 0, "Все параметры"), 0);
    EXPECT_EQ(gui::treeAddItem(6, 1, "Группа P0 - Базовые функции"), 1);
    EXPECT_EQ(gui::treeAddItem(6, 2, "P0.0 - Базовая группа"), 2);
    EXPECT_EQ(gui::treeAddItem(6, 1, "Группа P1"), 3);
    gui::treeExpandAll(6);
    gui::treeSelect(6, 2);
    EXPECT_EQ(gui::treeSelected(6), 2);
    // Fifty empty polls after treeSelect: a selection made by the program must not come back to it
    // as if the user had made it.
    EXPECT_EQ(next().kind, gui::EventKind::None);
    EXPECT_EQ(gui::treeItemText(6, 3), "Группа P1");
}

// Typing an item's name selects it; the name goes on while the keys were typed within the
// interval of each other, by their own times, however late they are handled (keys held while the
// program was busy come together, or each after the program has handled the one before).
TEST_F(GuiLayerTest, TypingAnItemsNameIsTimedByTheKeys)
{
    gui::tree(0, 6, {0, 0, 200, 300});
    const std::pair<int, const char*> items[] = {{0, "Все параметры"}, {1, "Группа P0"}, {2, "P0.0 - Базовая группа"},
                                                 {2, "P0.1"},          {1, "Группа P3"}, {2, "P3.2 - Защита"}};
    for (const auto& [level, text] : items)
        gui::treeAddItem(6, level, text);
    gui::treeExpandAll(6);
    auto* tree = gui::widgetOf(6);
    const int interval = QApplication::keyboardInputInterval();
    // 100 ms lies between the 20 ms of the quick cases and the 250 or 400 ms of the late and slow
    // ones, so each case falls clearly on one side. The setting belongs to the whole application
    // and is put back after the loop.
    QApplication::setKeyboardInputInterval(100);
    struct Case {
        const char* name;
        int typedApartMs;    // by the keys' own times (0: keys without a time)
        int handledApartMs;  // by when the program handles them
        int selected;
    } cases[] = {
        {"typed quickly, handled late", 20, 250, 5},
        {"typed quickly, handled at once", 20, 0, 5},
        {"typed slowly, handled at once: each key a new name", 400, 0, 2},
        {"keys without a time, handled quickly", 0, 0, 5},
    };
    for (const Case& c : cases) {
        gui::treeSelect(6, 0);
        quint64 time = 1000000;
        for (const char key : std::string("P3.2")) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(key)));
            // A timestamp of 0 means that the key carries no time, and the moment of handling has
            // to serve instead. The running time starts well above 0, so a timed key is never
            // mistaken for one.
            press.setTimestamp(c.typedApartMs ? (time += static_cast<quint64>(c.typedApartMs)) : 0);
            QApplication::sendEvent(tree, &press);
            // The sleep follows the handling of each key, so it sets the handling times apart
            // without changing the timestamps.
            std::this_thread::sleep_for(std::chrono::milliseconds(c.handledApartMs));
        }
        EXPECT_EQ(gui::treeSelected(6), c.selected) << c.name;
    }
    // The old interval returns before later tests run, and the loop below takes out whatever
    // events the keys queued.
    QApplication::setKeyboardInputInterval(interval);
    while (next().kind != gui::EventKind::None) {
    }
}

// The tree and the table's highlighted row move from item to item as the user clicks, but no
// gesture leaves them with nothing selected, and the tree reports no change meanwhile.
TEST_F(GuiLayerTest, SingleSelectionViewsKeepTheirSelectedItem)
{
    gui::tree(0, 6, {0, 0, 200, 300});
    for (const char* item : {"Измененные параметры", "Отмеченные параметры", "Все параметры"})
        gui::treeAddItem(6, 0, item);
    gui::table(0, 7, {200, 0, 400, 300});
    gui::tableSetColumns(7, {{"√", 22}, {"Код", 60}});
    for (int r = 0; r < 3; ++r)
        gui::setCellText(7, gui::tableAppendRow(7), 1, "P0.0.0" + std::to_string(r));
    auto* tree = qobject_cast<QAbstractItemView*>(gui::widgetOf(6));
    auto* table = qobject_cast<QAbstractItemView*>(gui::widgetOf(7));
    const auto selectedRows = [](QAbstractItemView* view) {
        std::vector<int> rows;
        // A selected table row yields one index per column, so only column 0 is counted and each
        // row appears once.
        for (const QModelIndex& index : view->selectionModel()->selectedIndexes())
            if (index.column() == 0)
                rows.push_back(index.row());
        return rows;
    };
    struct Gesture {
        const char* what;
        std::function<void(QAbstractItemView*)> make;
    };
    // The Ctrl click has to land on the item already selected, since that is how Qt's single
    // selection lets a user take the selection off.
    const auto itemCentre = [](QAbstractItemView* view) { return view->visualRect(view->currentIndex()).center(); };
    for (const Gesture& g : {Gesture{"Ctrl with a click", [&](QAbstractItemView* v) {
                                 QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::ControlModifier, itemCentre(v));
                             }},
                             Gesture{"Ctrl+Space", [](QAbstractItemView* v) {
                                 v->setFocus();
                                 QTest::keyClick(v, Qt::Key_Space, Qt::ControlModifier);
                             }},
                             Gesture{"a click below the items", [](QAbstractItemView* v) {
                                 // Three items end far above the lower edge of views 300 pixels
                                 // high, so 5 pixels from that edge is empty ground.
                                 QTest::mouseClick(v->viewport(), Qt::LeftButton, {},
                                                   QPoint(10, v->viewport()->height() - 5));
                             }},
                             Gesture{"Ctrl with a click below the items", [](QAbstractItemView* v) {
                                 QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::ControlModifier,
                                                   QPoint(10, v->viewport()->height() - 5));
                             }}}) {
        SCOPED_TRACE(g.what);
        // Row 1 is selected afresh before each gesture, so what one gesture did cannot help or
        // spoil the next.
        gui::treeSelect(6, 1);
        gui::tableSelectRow(7, 1);
        for (QAbstractItemView* view : {tree, table}) {
            g.make(view);
            EXPECT_EQ(selectedRows(view), std::vector<int>{1});
        }
        EXPECT_EQ(gui::treeSelected(6), 1);
        EXPECT_EQ(next().kind, gui::EventKind::None);
    }
}

TEST_F(GuiLayerTest, MenuCommandsArriveAsMenuEventsAndKeepTheirStates)
{
    gui::menuBegin(0, "Файл");
    gui::submenuBegin("Новый");
    // Item 14 lies inside the submenu and item 3, after submenuEnd, in the menu itself. The
    // getters find both by number alone, wherever they are nested.
    gui::menuItem(14, "ПЧ Tovik Zr12");
    gui::submenuEnd();
    gui::menuItem(3, "Сохранить", false);
    EXPECT_FALSE(gui::menuItemEnabled(3));
    gui::enableMenuItem(3, true);
    EXPECT_TRUE(gui::menuItemEnabled(3));
    EXPECT_EQ(gui::menuItemText(14), "ПЧ Tovik Zr12");
}

TEST_F(GuiLayerTest, TextAreaKeepsAnEmptyFirstLine)
{
    gui::textArea(0, 31, {0, 0, 300, 200});
    // An empty line still counts as a line: the next one has to follow a line break, giving "\n"
    // before its text. An area that took "no text" for "no lines" would lose it.
    gui::appendLine(31, "");
    gui::appendLine(31, "Читаем параметр: P0.0.05");
    EXPECT_EQ(gui::text(31), "\nЧитаем параметр: P0.0.05");
    // Cleared by setText, the area holds no line at all, so the next one goes in without a break
    // before it: "a", not "\na".
    gui::setText(31, "");
    gui::appendLine(31, "a");
    EXPECT_EQ(gui::text(31), "a");
}

// Lines keep coming for as long as the program runs (a trace): the oldest go, the newest stay.
TEST_F(GuiLayerTest, ATextAreaKeepsItsNewestLinesUpToItsLimit)
{
    gui::textArea(0, 31, {0, 0, 300, 200});
    const int limit = gui::textAreaLineLimit;
    for (int i = 0; i < limit + 3; ++i) {
        gui::appendLine(31, std::to_string(i));
        if (i == limit - 1)
            gui::text(31);  // a full area, as a frame leaves it, before the next lines come
    }
    // Appended lines may still be waiting for a frame. Reading the text brings them into the
    // widget, whose document is examined next.
    gui::text(31);
    const QTextDocument* lines = qobject_cast<QPlainTextEdit*>(gui::widgetOf(31))->document();
    EXPECT_EQ(lines->blockCount(), limit);
    EXPECT_EQ(lines->firstBlock().text().toStdString(), "3");
    EXPECT_EQ(lines->lastBlock().text().toStdString(), std::to_string(limit + 2));
}

// During a long command the windows catch up once per frame: trace lines into the areas on screen,
// the progress bar; a hidden area takes its lines when the loop waits again. The program reads
// the latest values at any time.
TEST_F(GuiLayerTest, ALongCommandsScreenWorkWaitsForAFrameAndIsNeverLost)
{
    gui::statusFields(0, {gui::StatusField{200}});
    gui::statusProgress(0, 0);
    auto* bar = gui::windowWidget(0)->findChild<QProgressBar*>();
    gui::textArea(0, 31, {0, 0, 300, 200});
    ASSERT_TRUE(gui::openWindow(1, {0, 0, 300, 200}, "Hidden", gui::closeBox));
    gui::textArea(1, 32, {0, 0, 300, 200});
    // Reads the widget itself, because the layer's own getters give the latest values even while
    // the screen lags behind.
    auto lines = [](int id) { return qobject_cast<QPlainTextEdit*>(gui::widgetOf(id))->toPlainText().toStdString(); };

    gui::setProgressRange(0, 10);
    gui::setProgress(0, 3);
    gui::setProgress(0, 11);  // out of range: ignored, as the bar does
    gui::appendLine(31, "shown");
    gui::appendLine(32, "hidden");
    // The program already reads 3 while the bar still shows 0 and the area is empty: nothing
    // reaches the widgets before a frame.
    EXPECT_EQ(gui::progress(0), 3);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(lines(31), "");

    std::this_thread::sleep_for(std::chrono::milliseconds(250));  // a frame is due, however slow the last
    gui::repaintWithoutInput();  // a frame takes two calls: into the widgets, then painted
    gui::repaintWithoutInput();
    EXPECT_EQ(bar->value(), 3);
    EXPECT_EQ(lines(31), "shown");
    EXPECT_EQ(lines(32), "");

    gui::appendLine(32, "later");
    // Polling is the point where the loop waits again, so the hidden area now takes its lines,
    // those from before and after the frame alike, in the order they were appended.
    gui::pollEvent();
    EXPECT_EQ(lines(32), "hidden\nlater");
}

// Disabling a window for a window it owns takes the keyboard from its controls; enabling it gives
// the keyboard back to the control that had it, or, for an editor hidden meanwhile, to the table
// around it.
TEST_F(GuiLayerTest, AReenabledWindowGivesTheKeyboardBackToItsControl)
{
    gui::table(0, 7, {0, 0, 400, 300});
    gui::editField(0, 1000, {10, 10, 100, 20}, 7);
    gui::button(0, 1, {10, 320, 100, 30}, "Прочитать");
    struct Case {
        const char* what;
        int focused;
        bool hideFocused;
        int expected;
    };
    // The first two cases expect the focus back where it was. In the third, editor 1000 is hidden
    // while the window is disabled and cannot take it, so table 7, which it was made in, is
    // expected.
    for (const Case& c : {Case{"button", 1, false, 1}, Case{"editor in the table", 1000, false, 1000},
                          Case{"editor hidden meanwhile", 1000, true, 7}}) {
        SCOPED_TRACE(c.what);
        // A hidden editor could not take the focus, so each case starts with it shown, whatever an
        // earlier case did.
        gui::showControl(1000, true);
        gui::widgetOf(c.focused)->setFocus();
        // Makes sure that the control had the keyboard to begin with; without that, getting it
        // back would prove nothing.
        ASSERT_EQ(gui::windowWidget(0)->focusWidget(), gui::widgetOf(c.focused));
        gui::enableWindow(0, false);
        if (c.hideFocused)
            gui::showControl(c.focused, false);
        gui::enableWindow(0, true);
        EXPECT_EQ(gui::windowWidget(0)->focusWidget(), gui::widgetOf(c.expected));
    }
}

// While the main window is disabled for a window it owns, activating the main window (the program,
// or the window manager after a click on its title bar) activates the owned window instead.
TEST_F(GuiLayerTest, ADisabledWindowHandsItsActivationToTheWindowItWaitsFor)
{
    // Window 0 owns two windows here, both open. The activation is expected at 2, the one shown
    // last, and not at the monitor that stays on top.
    ASSERT_TRUE(gui::openWindow(2, {0, 0, 300, 190}, "О программе", gui::closeBox, 0));
    ASSERT_TRUE(gui::openWindow(1, {10, 10, 355, 240}, "Монитор", gui::closeBox | gui::alwaysOnTop, 0));
    gui::showWindow(1, true, false);
    gui::showWindow(2, true);
    gui::enableWindow(0, false);
    auto activeAfter = [](const std::function<void()>& activate) {
        activate();
        // Activation takes effect through events, so these are handled before the active window is
        // read.
        QApplication::processEvents();
        return QApplication::activeWindow();
    };
    EXPECT_EQ(activeAfter([] { gui::activateWindow(0); }), gui::windowWidget(2));
    // Goes past the layer, straight to the Qt widget, as an activation from outside the program
    // would; the hand-off must not depend on gui::activateWindow.
    EXPECT_EQ(activeAfter([] { gui::windowWidget(0)->activateWindow(); }), gui::windowWidget(2));
    gui::closeWindow(2);
    gui::enableWindow(0, true);
    // The monitor is still open and owned by window 0, yet the enabled main window now keeps its
    // activation: being disabled is what causes the hand-off.
    EXPECT_EQ(activeAfter([] { gui::activateWindow(0); }), gui::windowWidget(0));
}

// A window the disabled main window waits for comes back when a window manager minimises it, and
// again when it is shown after being hidden minimised; minimised along with the main window, it
// stays so until the main window comes back.
TEST_F(GuiLayerTest, AMinimisedWindowThatTheMainWindowWaitsForComesBack)
{
    ASSERT_TRUE(gui::openWindow(4, {0, 0, 340, 335}, "Настройки подключения", gui::closeBox, 0));
    gui::showWindow(4, true);
    gui::enableWindow(0, false);
    QWidget* comm = gui::windowWidget(4);
    // Several rounds, since handling one event can queue another, such as a restore followed by an
    // activation.
    auto settle = [] {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    };

    comm->setWindowState(Qt::WindowMinimized);
    settle();
    EXPECT_EQ(gui::windowState(4), gui::WindowState::Normal);
    EXPECT_EQ(QApplication::activeWindow(), comm);

    // The main window goes down first, so the owned window that follows is not to be brought back
    // until the main window is.
    gui::setWindowState(0, gui::WindowState::Minimised);
    comm->setWindowState(Qt::WindowMinimized);
    settle();
    EXPECT_EQ(gui::windowState(4), gui::WindowState::Minimised);
    gui::setWindowState(0, gui::WindowState::Normal);
    gui::windowWidget(0)->activateWindow();
    settle();
    EXPECT_EQ(gui::windowState(4), gui::WindowState::Normal);
    EXPECT_EQ(QApplication::activeWindow(), comm);

    gui::showWindow(4, false);
    // The state changes while the window is hidden. The check comes right after showWindow with no
    // events handled between, so the window must be back to normal when that call returns.
    comm->setWindowState(Qt::WindowMinimized);
    gui::showWindow(4, true);
    EXPECT_EQ(gui::windowState(4), gui::WindowState::Normal);
}

// So does a message box over that window, and the window itself when both were minimised.
TEST_F(GuiLayerTest, AMinimisedMessageBoxOverAnOwnedWindowComesBack)
{
    // An empty responder lets the real box come up, which the timer in actOnMessageBox then finds.
    gui::setMessageBoxResponder({});
    ASSERT_TRUE(gui::openWindow(4, {0, 0, 340, 335}, "Настройки подключения", gui::closeBox, 0));
    gui::showWindow(4, true);
    gui::enableWindow(0, false);
    bool boxBack = false, commBack = false, boxActive = false;
    actOnMessageBox([] { gui::messageBox("Ошибка", "Текущий порт недоступен!", gui::Icon::Error); },
                    [&](QPointer<QMessageBox> box) {
                        // The box must belong to the owned window, not to the disabled main
                        // window, for the two to come back together.
                        EXPECT_EQ(box->parentWidget(), gui::windowWidget(4));
                        gui::windowWidget(4)->setWindowState(Qt::WindowMinimized);
                        box->setWindowState(Qt::WindowMinimized);
                        for (int i = 0; i < 5; ++i)
                            QApplication::processEvents();
                        // The QPointer turns null if the box is destroyed while events run, so it
                        // is tested before each later use.
                        boxBack = box && !box->isMinimized();
                        commBack = !gui::windowWidget(4)->isMinimized();
                        boxActive = box && QApplication::activeWindow() == box;
                        // The box has to be answered here, or messageBox would not return and the
                        // checks below would not be reached.
                        if (box)
                            QTest::mouseClick(box->buttons().front(), Qt::LeftButton);
                    });
    EXPECT_TRUE(boxBack);
    EXPECT_TRUE(commBack);
    EXPECT_TRUE(boxActive);
}

TEST_F(GuiLayerTest, CloseBoxOnlyReports)
{
    // QWidget::close sends the same close event as the title bar's button. The layer must turn it
    // into a Close event and leave the window standing for the program to decide.
    gui::windowWidget(0)->close();
    const gui::Event e = next();
    EXPECT_EQ(e.kind, gui::EventKind::Close);
    EXPECT_EQ(e.window, 0);
    EXPECT_TRUE(gui::windowExists(0));
}

// The real box, offscreen: a question is answered only by its two buttons. Escape and the close
// box leave it standing; each button gives its own answer.
TEST_F(GuiLayerTest, AQuestionBoxIsAnsweredOnlyByItsButtons)
{
    gui::setMessageBoxResponder({});
    for (const auto& [text, answer] : {std::pair{"Да", gui::Answer::Yes}, std::pair{"Нет", gui::Answer::No}}) {
        const char* const buttonText = text;  // older clang cannot capture a structured binding
        SCOPED_TRACE(buttonText);
        bool standsAfterEscape = false, standsAfterClose = false, clicked = false;
        // Starts as an answer that neither button gives, so a call that set nothing could not pass
        // for Yes or No.
        gui::Answer got = gui::Answer::Ok;
        actOnMessageBox(
            [&] { got = gui::messageBox("Внимание", "Желаете сохранить?", gui::Icon::Question, gui::Buttons::YesNo); },
            [&](QPointer<QMessageBox> box) {
                // Keys go to the widget with the focus, usually a button; the box itself takes
                // them if none has it.
                QWidget* focused = box->focusWidget() ? box->focusWidget() : box.data();
                QTest::keyClick(focused, Qt::Key_Escape);
                standsAfterEscape = box && box->isVisible();
                if (box)
                    box->close();
                standsAfterClose = box && box->isVisible();
                // If Escape or the close box did destroy the box, there are no buttons left to
                // click, and the flags already tell of the failure.
                if (!box)
                    return;
                // Buttons are found by their Russian text, so each pass also shows that "Да" gives
                // Yes and "Нет" gives No.
                for (QAbstractButton* button : box->buttons())
                    if (button->text() == QString::fromUtf8(buttonText)) {
                        QTest::mouseClick(button, Qt::LeftButton);
                        clicked = true;
                    }
            });
        EXPECT_TRUE(standsAfterEscape);
        EXPECT_TRUE(standsAfterClose);
        EXPECT_TRUE(clicked);
        EXPECT_EQ(got, answer);
    }
}

}  // namespace
