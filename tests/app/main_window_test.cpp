/*
 * Drives the running program through its main window with menu commands, mouse clicks and typed
 * keys, then checks both what the window shows and what the program state holds. Most tests first
 * load a model through a File New command, which fills the tree, the table and the global
 * parameters. Table rows change with the selected tree item, so tests look a row up by its
 * parameter code, or use a small filtered view with known rows. The editor of a parameter is a
 * control whose id is the parameter's optionKey. Questions the program will ask must have their
 * answers queued beforehand.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/program_shell.h"
#include "app/program_state.h"
#include "app/settings_file.h"
#include "app/window_ids.h"
#include "description/description_store.h"
#include "platform/gui/gui.h"
#include "platform/help/help_window.h"
#include "tests/support/app_harness.h"

namespace {

class MainWindowTest : public AppTest {};

// Nothing is loaded yet, so commands that need a document are grey while those that create, open
// or configure stay available.
TEST_F(MainWindowTest, FirstPassShowsTheBareTitleAndGreysTheDocumentItems)
{
    EXPECT_EQ(gui::windowTitle(win::main), "Paramora");
    for (int command : {cmd::fileSave, cmd::fileSaveAs, cmd::exportCsv, cmd::print, cmd::disconnect})
        EXPECT_FALSE(gui::menuItemEnabled(command)) << command;
    for (int command : {cmd::fileOpen, cmd::newZr12, cmd::commSettings, cmd::monitor, cmd::exit})
        EXPECT_TRUE(gui::menuItemEnabled(command)) << command;
    EXPECT_FALSE(gui::controlEnabled(ctl::readAllButton));
    EXPECT_FALSE(gui::controlEnabled(ctl::writeAllButton));
    EXPECT_EQ(gui::statusFieldText(win::main, 1), "----");
}

TEST_F(MainWindowTest, NewZr12BuildsTreeAndTable)
{
    triggerMenu(cmd::newZr12);
    EXPECT_EQ(gui::windowTitle(win::main), "Paramora - New_Zr12.pmr");
    EXPECT_TRUE(gui::menuItemEnabled(cmd::fileSave));
    // Print stays grey although a document is now open, unlike Save.
    EXPECT_FALSE(gui::menuItemEnabled(cmd::print));
    EXPECT_EQ(gui::statusFieldText(win::main, 1), "ПЧ Tovik Zr12");
    // three fixed items, 10 groups, 20 subgroups
    ASSERT_EQ(gui::treeItemCount(ctl::tree), 33);
    EXPECT_EQ(gui::treeItemText(ctl::tree, 0), "Измененные параметры");
    EXPECT_EQ(gui::treeItemText(ctl::tree, 3), "Группа P0 - Базовые функции");
    EXPECT_EQ(gui::treeItemText(ctl::tree, 4), "P0.0 - Базовая группа");
    // Index 2 is the last of the three fixed items, and with it selected the table lists the whole
    // model.
    EXPECT_EQ(gui::treeSelected(ctl::tree), 2);
    ASSERT_EQ(gui::tableRowCount(ctl::table), 464);
    // RowToKey holds one entry for each table row, here 464.
    EXPECT_EQ(RowToKey.count(), 464u);
    EXPECT_EQ(gui::cellText(ctl::table, 5, 1), "P0.0.05");
    EXPECT_EQ(gui::cellText(ctl::table, 5, 3), "50.00");
    // The upper limit is shown as the code of another parameter, because P0.0.07 bounds this one
    // with its current value.
    EXPECT_EQ(gui::cellText(ctl::table, 5, 5), "0.00 ... P0.0.07");
    // The address appears in decimal and hex: 0x0405 is 4 * 256 + 5 = 1029.
    EXPECT_EQ(gui::cellText(ctl::table, 5, 7), "1029 (0x0405)");
    EXPECT_EQ(gui::cellText(ctl::table, 5, 8), "5 (0x0005)");
    EXPECT_EQ(gui::cellText(ctl::table, 0, 4), "1: Тип HD (постоянный момент)");

    selectTreeItem(4);  // subgroup P0.0
    EXPECT_EQ(gui::tableRowCount(ctl::table), 25);
    // A group shows the rows of its subgroups together: 51 here, of which 25 belong to P0.0.
    selectTreeItem(3);  // group P0: both of its subgroups
    EXPECT_EQ(gui::tableRowCount(ctl::table), 51);
}

// Neither Ctrl with a click nor Ctrl+Space takes the selection off the tree's selected item: the
// table keeps its rows and no tree line without an item is logged.
TEST_F(MainWindowTest, TheTreeAlwaysKeepsOneItemSelected)
{
    // Logging is switched on so that a stray tree line would show up in the comparison at the end.
    logOut = 1;
    triggerMenu(cmd::newZr12);
    selectTreeItem(4);  // subgroup P0.0
    ASSERT_EQ(gui::tableRowCount(ctl::table), 25);
    auto* tree = qobject_cast<QTreeWidget*>(gui::widgetOf(ctl::tree));
    ASSERT_NE(tree, nullptr);
    const QPoint selected = tree->visualItemRect(tree->selectedItems().value(0)).center();
    // The snapshot is taken after the setup selections, so any difference later comes from the two
    // Ctrl gestures.
    const std::string log = readFileBytes("Paramora.log");

    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ControlModifier, selected);
    pump();
    EXPECT_EQ(gui::treeSelected(ctl::tree), 4);
    // The key press is meant for the tree, so it takes the focus first.
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Space, Qt::ControlModifier);
    pump();
    EXPECT_EQ(gui::treeSelected(ctl::tree), 4);
    EXPECT_EQ(gui::tableRowCount(ctl::table), 25);
    EXPECT_EQ(readFileBytes("Paramora.log"), log);
}

TEST_F(MainWindowTest, EveryModelOpensThroughFileNew)
{
    struct Case {
        int command;
        const char* title;
        int rows;
    };
    // The models are opened one after another in the same program, so a right row count also
    // proves that the previous model's rows are gone.
    for (const Case& c : {Case{cmd::newZr24, "ПЧ Halmer Zr24", 462}, Case{cmd::newZr48, "ПЧ Tovik Zr48", 531},
                          Case{cmd::newZr48X, "ПЧ Tovik Zr48X", 617}, Case{cmd::newYv20, "ПЧ Tovik Yv20", 502},
                          Case{cmd::newYv32, "ПЧ Tovik Yv32", 710}, Case{cmd::newYv33, "ПЧ Tovik Yv33", 731},
                          Case{cmd::newJx9, "УПП Tovik Jx9", 56}}) {
        triggerMenu(c.command);
        EXPECT_EQ(gui::statusFieldText(win::main, 1), c.title);
        EXPECT_EQ(gui::tableRowCount(ctl::table), c.rows) << c.title;
        // Three items are fixed, so more than three means the model brought groups of its own.
        EXPECT_GT(gui::treeItemCount(ctl::tree), 3) << c.title;
    }
    // Jx9's subgroups share their groups' codes: the tree lists the four groups alone.
    EXPECT_EQ(gui::treeItemCount(ctl::tree), 3 + 4);
}

TEST_F(MainWindowTest, StatusBarFieldsHaveTheirWidthsAlignmentsAndBorders)
{
    struct Field {
        int width;
        std::optional<Qt::Alignment> align;  // none: a picture, a progress bar or nothing
        bool bordered;
    };
    // One entry per status bar field, from left to right; the order must match that of the label
    // children found below.
    const Field expected[] = {{170, Qt::AlignHCenter, false}, {100, Qt::AlignLeft, true},  {100, Qt::AlignHCenter, false},
                              {30, std::nullopt, true},       {70, Qt::AlignHCenter, false}, {200, std::nullopt, false},
                              {10, std::nullopt, true}};
    const auto* bar = gui::windowWidget(win::main)->findChild<QStatusBar*>();
    ASSERT_NE(bar, nullptr);
    // Direct children only, so that labels nested inside a field are not counted as fields.
    const auto fields = bar->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(fields.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const QLabel* field = fields[static_cast<qsizetype>(i)];
        EXPECT_EQ(field->width(), expected[i].width);
        // Fields without text have no alignment to compare, and the check is skipped for them.
        if (expected[i].align) {
            EXPECT_EQ(field->alignment() & Qt::AlignHorizontal_Mask, *expected[i].align);
        }
        // A border needs both a frame shape and a frame width above 0; either one alone draws
        // nothing.
        EXPECT_EQ(field->frameShape() != QFrame::NoFrame && field->frameWidth() > 0, expected[i].bordered);
    }
}

// The load blocks the loop, so the Wait Window must be on the screen, exposed and painted, before
// the loader starts: a window only asked for would reach the screen after the load.
TEST_F(MainWindowTest, WaitWindowIsOnTheScreenBeforeTheLoadStarts)
{
    // Watches the Wait Window's events. A paint counts if the window is exposed while parameters
    // is still empty, that is, before the loader has filled it.
    struct PaintWatch : QObject {
        bool paintedBeforeLoad = false;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* window = static_cast<QWidget*>(watched)->windowHandle();
            if (event->type() == QEvent::Paint && window && window->isExposed() && parameters.empty())
                paintedBeforeLoad = true;
            // Returning false passes the event on, so the window still handles its own painting.
            return false;
        }
    } watch;
    // The Wait Window already exists, hidden, before any load, which lets the filter be installed
    // in time.
    QWidget* wait = gui::windowWidget(win::wait);
    ASSERT_NE(wait, nullptr);
    wait->installEventFilter(&watch);
    // This must be the first load of the test: after an earlier one parameters would not be empty
    // and no paint would count.
    triggerMenu(cmd::newZr48X);
    EXPECT_TRUE(watch.paintedBeforeLoad);
    EXPECT_FALSE(gui::windowVisible(win::wait));
    EXPECT_EQ(gui::tableRowCount(ctl::table), 617);
}

TEST_F(MainWindowTest, ClickOnASetCellShowsThatRowsEditorOverTheCell)
{
    triggerMenu(cmd::newZr12);
    const int row = rowOfCode("P0.0.05");
    clickCell(row, 3);
    // optionKey doubles as the id of the parameter's editor control.
    const std::int32_t key = findParameterByCode("P0.0.05")->optionKey;
    EXPECT_TRUE(gui::controlVisible(key));
    // The editor must share the cell's left edge, top edge and width; its height is not compared.
    const gui::Rect cell = gui::tableCellRect(ctl::table, row, 3);
    const gui::Rect editor = gui::controlRect(key);
    EXPECT_EQ(editor.x, cell.x);
    EXPECT_EQ(editor.y, cell.y);
    EXPECT_EQ(editor.w, cell.w);

    // A click elsewhere hides it again; a read-only row never shows its editor.
    clickCell(row, 1);
    EXPECT_FALSE(gui::controlVisible(key));
    // The tree has 33 items, so 32 is the last one.
    selectTreeItem(32);  // P9.0, all read-only
    clickCell(0, 3);
    // RowToKey follows the filtered table, so entry 0 is now the first row of P9.0.
    EXPECT_FALSE(gui::controlVisible(RowToKey.read(0)));
}

TEST_F(MainWindowTest, TypingIsFilteredAndReturnClampsAndCascades)
{
    triggerMenu(cmd::newZr12);
    const int key = findParameterByCode("P0.0.05")->optionKey;
    clickCell(rowOfCode("P0.0.05"), 3);
    auto* field = qobject_cast<QLineEdit*>(gui::widgetOf(key));
    ASSERT_NE(field, nullptr);
    field->selectAll();
    // The letter, the second point and the minus are dropped as they are typed: 1, 2, point, 3, 4,
    // 5 remain, giving 12.345.
    typeInto(key, "1a2.3.4-5");
    EXPECT_EQ(gui::text(key), "12.345");

    // Above the maximum, which names P0.0.07 (50.00): clamped to its current value.
    field->selectAll();
    // selectAll makes the typed text replace the old entry. 120.00 exceeds the current limit of
    // 50.00, so Return stores 5000, the value in hundredths.
    typeInto(key, "120.00");
    pressReturn(key);
    EXPECT_EQ(gui::text(key), "50.00");
    EXPECT_EQ(findParameterByCode("P0.0.05")->setValue, 5000);
    EXPECT_FALSE(gui::controlVisible(key));

    // Lowering P0.0.07 lowers the set values of the parameters it bounds from above.
    const auto enter = [&](const char* code, const char* text) {
        const int k = findParameterByCode(code)->optionKey;
        clickCell(rowOfCode(code), 3);
        qobject_cast<QLineEdit*>(gui::widgetOf(k))->selectAll();
        typeInto(k, text);
        pressReturn(k);
    };
    // The limit is raised first; with P0.0.07 still at 50.00 the entry of 80 would be clamped to
    // 50.00.
    enter("P0.0.07", "100");
    enter("P0.0.05", "80");
    EXPECT_EQ(findParameterByCode("P0.0.05")->setValue, 8000);
    // The new limit of 6000 lies below the 8000 stored in P0.0.05, which is pulled down to 6000
    // without being edited itself.
    enter("P0.0.07", "60");
    EXPECT_EQ(findParameterByCode("P0.0.07")->setValue, 6000);
    EXPECT_EQ(gui::cellText(ctl::table, rowOfCode("P0.0.07"), 3), "60.00");
    EXPECT_EQ(findParameterByCode("P0.0.05")->setValue, 6000);
    EXPECT_EQ(gui::cellText(ctl::table, rowOfCode("P0.0.05"), 3), "60.00");
    // The hidden editor of P0.0.05 follows the cascade too, so opening it later shows the lowered
    // value.
    EXPECT_EQ(gui::text(key), "60.00");
    // Below its own minimum (50.00) an entry becomes the minimum.
    enter("P0.0.07", "40");
    // 40 would be 4000, below the minimum of 5000, so 5000 is stored.
    EXPECT_EQ(findParameterByCode("P0.0.07")->setValue, 5000);
}

TEST_F(MainWindowTest, AnEditMarksTheRowAndTheDocument)
{
    triggerMenu(cmd::newZr12);
    const int key = findParameterByCode("P0.0.11")->optionKey;  // 0.0 ... 6500.0, no default
    const int row = rowOfCode("P0.0.11");
    clickCell(row, 3);
    qobject_cast<QLineEdit*>(gui::widgetOf(key))->selectAll();
    typeInto(key, "12.5");
    pressReturn(key);
    // This parameter has one decimal place, so 12.5 is stored as 125.
    EXPECT_EQ(findParameterByCode("P0.0.11")->setValue, 125);
    EXPECT_EQ(gui::cellColour(ctl::table, row, 2), gui::Rgb::of(250, 250, 175));
    // State 2 marks a modified document, which the title shows with an asterisk before the file
    // name.
    EXPECT_EQ(documentState, 2);
    EXPECT_EQ(gui::windowTitle(win::main), "Paramora - *New_Zr12.pmr");

    // The first fixed item filters the table to changed parameters, so the single edit leaves a
    // single row.
    selectTreeItem(0);  // "Измененные параметры"
    ASSERT_EQ(gui::tableRowCount(ctl::table), 1);
    EXPECT_EQ(gui::cellText(ctl::table, 0, 1), "P0.0.11");
}

TEST_F(MainWindowTest, CheckBoxColumnFeedsTheCheckedFilter)
{
    triggerMenu(cmd::newZr12);
    const int row = rowOfCode("P0.0.03");
    clickCell(row, 0);
    // Ticks are stored by optionKey and not by row, so they still belong to the right parameter
    // when a filter renumbers the rows.
    EXPECT_EQ(CheckedKeys.read(findParameterByCode("P0.0.03")->optionKey), 1);
    selectTreeItem(1);
    ASSERT_EQ(gui::tableRowCount(ctl::table), 1);
    // The parameter ticked above is now row 0 of the filtered table.
    EXPECT_TRUE(gui::rowChecked(ctl::table, 0));
    clickCell(0, 0);  // unticking refreshes the filtered table at once
    EXPECT_EQ(gui::tableRowCount(ctl::table), 0);
}

TEST_F(MainWindowTest, RightClicksOpenThePopupOfTheColumn)
{
    triggerMenu(cmd::newZr12);
    const int row = rowOfCode("P0.0.05");
    clickCell(row, 3, Qt::RightButton);
    EXPECT_EQ(gui::popupShown(), popup::setValue);
    EXPECT_TRUE(gui::menuItemEnabled(cmd::setDefault));
    EXPECT_FALSE(gui::menuItemEnabled(cmd::writeCurrent));  // not connected
    EXPECT_FALSE(gui::menuItemEnabled(cmd::writeCurrentEeprom));
    // Escape closes the popup, so the next right click starts with none open.
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);

    clickCell(row, 4, Qt::RightButton);
    EXPECT_EQ(gui::popupShown(), popup::readValue);
    EXPECT_FALSE(gui::menuItemEnabled(cmd::readCurrent));
    EXPECT_FALSE(gui::menuItemEnabled(cmd::showDetails));
    // Copying works on what the table already shows, so it is available without a connection,
    // unlike reading.
    EXPECT_TRUE(gui::menuItemEnabled(cmd::copyCurrent));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);

    clickCell(row, 1, Qt::RightButton);
    EXPECT_EQ(gui::popupShown(), popup::clipboard);
    EXPECT_TRUE(gui::menuItemEnabled(cmd::copyRowToClipboard));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);

    // Below the last row: no row, no popup.
    selectTreeItem(4);
    const gui::Rect last = gui::tableCellRect(ctl::table, gui::tableRowCount(ctl::table) - 1, 1);
    // The point lies 40 pixels under the bottom edge of the last row, inside no row.
    clickTableAt(QPoint(last.x + 5, last.y + last.h + 40), Qt::RightButton);
    // A click that hits no row resets currentRow to -1, so no row stays current from the earlier
    // clicks.
    EXPECT_EQ(currentRow, -1);
    EXPECT_EQ(gui::popupShown(), -1);
}

TEST_F(MainWindowTest, ResizeHidesTheEditorAndLaysOutTheControls)
{
    triggerMenu(cmd::newZr12);
    const int key = findParameterByCode("P0.0.05")->optionKey;
    clickCell(rowOfCode("P0.0.05"), 3);
    ASSERT_TRUE(gui::controlVisible(key));
    gui::resizeWindow(win::main, 1200, 800);
    pump();
    // The editor was placed over a cell of the old layout, so the resize hides it.
    EXPECT_FALSE(gui::controlVisible(key));
    // With a size of 1200 by 800, the button lies 120 above the lower edge; the logo starts 200
    // from the right edge and 125 above the lower one.
    EXPECT_EQ(gui::controlRect(ctl::readAllButton).y, 680);
    EXPECT_EQ(gui::controlRect(ctl::logo).x, 1000);
    EXPECT_EQ(gui::controlRect(ctl::logo).y, 675);
}

TEST_F(MainWindowTest, CloseBoxAsksTheSaveQuestionOnlyForAModifiedDocument)
{
    triggerMenu(cmd::newZr12);
    // The modified state is set directly, which raises the save question without a real edit.
    documentState = 2;
    // The answer must be queued before the close, because the question is asked while the close is
    // being handled.
    answers.push_back(gui::Answer::No);
    gui::windowWidget(win::main)->close();
    pump();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Внимание");
    EXPECT_EQ(messages[0].text, "Текущий открытый файл не сохранен\nЖелаете сохранить?");
    EXPECT_FALSE(gui::windowExists(win::main));
    // Closing by the close box leaves a settings file behind, with the document itself left
    // unsaved.
    EXPECT_TRUE(fileExists("Paramora.ini"));
}

TEST_F(MainWindowTest, MonitorToggleKeepsItsTraceAndTheMainWindowActive)
{
    triggerMenu(cmd::monitor);
    EXPECT_TRUE(gui::windowVisible(win::monitor));
    EXPECT_TRUE(gui::menuItemChecked(cmd::monitor));
    // The line is added while the window is visible and must survive hiding and showing, so the
    // toggle may not recreate the text control.
    gui::appendLine(ctl::traceText, "line");
    triggerMenu(cmd::monitor);
    EXPECT_FALSE(gui::windowVisible(win::monitor));
    EXPECT_FALSE(gui::menuItemChecked(cmd::monitor));
    triggerMenu(cmd::monitor);
    EXPECT_EQ(gui::text(ctl::traceText), "line");
}

TEST_F(MainWindowTest, AboutDisablesTheMainWindowUntilClosedAndTogglesTheTerms)
{
    triggerMenu(cmd::about);
    EXPECT_FALSE(gui::windowEnabled(win::main));
    clickButton(ctl::aboutTermsButton);
    // Showing the terms makes the window 200 pixels taller, from 190 to 390, and hiding them takes
    // the height back and removes the text control.
    EXPECT_EQ(gui::windowInnerRect(win::about).h, 390);
    EXPECT_TRUE(gui::controlExists(ctl::aboutTermsText));
    clickButton(ctl::aboutTermsButton);
    EXPECT_EQ(gui::windowInnerRect(win::about).h, 190);
    EXPECT_FALSE(gui::controlExists(ctl::aboutTermsText));
    clickButton(ctl::aboutCloseButton);
    EXPECT_FALSE(gui::windowExists(win::about));
    // The main window must be enabled again once the About window has gone, or the program could
    // no longer be used.
    EXPECT_TRUE(gui::windowEnabled(win::main));
}

}  // namespace

namespace {

// "Справка" shows the help file beside the program, or names the file it looked for and says why not.
TEST_F(MainWindowTest, HelpShowsTheFileOrNamesTheFileItLookedFor)
{
    // canonical resolves links in the folder's path, so that the text equals the full path named
    // in the message.
    const std::string helpFile = std::filesystem::canonical(folder()).string() + "/Help.chm";
    const std::string fixture =
        (std::filesystem::path(PARAMORA_TEST_FIXTURES).parent_path().parent_path() / "platform/fixtures/Help.chm").string();
    // The cases run in this order and build on each other: each one starts with the Help.chm that
    // the case before left in the folder.
    const struct {
        const char* what;
        std::function<void()> place;
        std::string message;
    } cases[] = {
        {"none", [] {}, "Файл справки не найден\r" + helpFile},
        {"not a help file", [] { writeFileBytes("Help.chm", "Справка\n"); }, "Невозможно открыть файл справки\r" + helpFile},
        {"a folder",
         [&] {
             // The plain file from the case before has to go before a folder can take its name.
             std::filesystem::remove(helpFile);
             std::filesystem::create_directory(helpFile);
         },
         "Невозможно открыть файл справки\r" + helpFile},
        {"a help file",
         [&] {
             // This removes the empty folder of the case before; copy_file needs the name free.
             std::filesystem::remove(helpFile);
             std::filesystem::copy_file(fixture, helpFile);
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        c.place();
        triggerMenu(cmd::help);
        // An empty message stands for success: no box, and the help window shows its start page.
        if (c.message.empty()) {
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(help::shownTopic(), "/index.htm");
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].title, "Ошибка");
            EXPECT_EQ(messages[0].text, c.message);
            EXPECT_EQ(messages[0].icon, gui::Icon::Error);
            // No topic is shown yet, which holds because the case that opens the help comes last.
            EXPECT_EQ(help::shownTopic(), "");
        }
    }
    // Closes the help window opened by the last case, so that it does not outlive the test.
    help::closeHelp();
}

TEST_F(MainWindowTest, TheWindowCannotBeMadeSmallerThanItsMinimum)
{
    gui::resizeWindow(win::main, 400, 300);
    pump();
    const gui::Rect inner = gui::windowInnerRect(win::main);
    // The request for 400 by 300 is not refused outright: the window ends up at 700 by 500 or
    // more.
    EXPECT_GE(inner.w, 700);
    EXPECT_GE(inner.h, 500);
}

TEST_F(MainWindowTest, ExitAsksBeforeDroppingAModifiedDocumentAndSavesNoSettings)
{
    triggerMenu(cmd::newZr12);
    documentState = 2;
    // The settings are compared byte for byte, so even a rewrite with one changed value would be
    // noticed.
    const std::string settingsBefore = readFileBytes("Paramora.ini");
    answers.push_back(gui::Answer::No);
    // The menu command takes another path than the close box: the same question appears, but the
    // settings file stays as it was.
    triggerMenu(cmd::exit);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Внимание");
    EXPECT_FALSE(gui::windowExists(win::main));
    EXPECT_EQ(readFileBytes("Paramora.ini"), settingsBefore);
}

}  // namespace

namespace {

// Sizes a damaged or hand-edited settings file may hold. The program starts from each, lays out
// its window and works; a window larger than the screen (65535 pixels) could not even be painted.
TEST_F(MainWindowTest, OutOfRangeSizesInTheSettingsStillGiveAUsableWindow)
{
    const char* keys[] = {"Width", "Height", "Splitter", "colWidth_Code", "colWidth_Name", "colWidth_Set",
                          "colWidth_Read", "colWidth_Range", "colWidth_Default", "colWidth_Addr", "colWidth_AddrEE"};
    // The values cover zero, both sides of the 16-bit limit, negative numbers down to the 32-bit
    // minimum, and a number too long for 64 bits.
    for (const char* size : {"0", "1", "65535", "65536", "100000", "-1", "-2147483648", "99999999999999999999"}) {
        SCOPED_TRACE(size);
        // Every round starts from a fresh valid file, so only the listed sizes are out of range.
        std::string settings = validSettingsFile(folder());
        for (const char* key : keys) {
            // Finds the start of the value: the key's length plus 3 for " = ". For "Width" that is
            // 8 characters after the match.
            const std::size_t at = settings.find(std::string(key) + " = ") + std::string(key).size() + 3;
            settings.replace(at, settings.find("\r\n", at) - at, size);
        }
        // The program is ended before the file is written, so its shutdown cannot overwrite the
        // damaged sizes, and the new start reads them.
        endProgram();
        writeFileBytes("Paramora.ini", settings);
        ASSERT_TRUE(startProgram());
        pump();
        const gui::Rect inner = gui::windowInnerRect(win::main);
        const gui::Rect screen = gui::availableScreenArea();
        // On a screen smaller than 960 by 640 the window may still have that size, so the larger
        // of the two is the bound.
        EXPECT_LE(inner.w, std::max(screen.w, 960));
        EXPECT_LE(inner.h, std::max(screen.h, 640));
        const gui::Rect button = gui::controlRect(ctl::readAllButton);
        // The button's lower edge must lie inside the window, which shows that the layout fits the
        // corrected size.
        EXPECT_LE(button.y + button.h, inner.h);
        triggerMenu(cmd::newZr12);
        EXPECT_GT(rowOfCode("P0.0.05"), -1);
        clickCell(0, 3);
        // State 1 is an open, unmodified document: the click opens an editor but changes no value.
        EXPECT_EQ(documentState, 1);
    }
}

}  // namespace
