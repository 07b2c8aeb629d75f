/*
 * Builds the program's windows, menus and popups and keeps the Main Window's layout in step with
 * its size. buildMainWindow works in a set order: controls first, then the Wait and Monitor
 * Windows, then the resize hook, and last the minimum size, the position and the stored state.
 * From then on size changes arrive through the hook and end in layoutMainWindow. The functions
 * share no window objects; they reach windows, controls and menu items by number, and those for
 * the Wait and Monitor Windows first check that the window exists.
 */
#include "app/main_window.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "app/comm_window.h"
#include "app/in_place_editors.h"
#include "app/log_file.h"
#include "app/log_tags.h"
#include "app/program_state.h"
#include "app/settings_file.h"
#include "app/window_ids.h"
#include "description/description_store.h"
#include "platform/gui/message_box.h"
#include "platform/shell/open_document.h"
#include "resources/pictures.h"

namespace {

struct ModelMenuItem {
    int command;
    const char* text;
};

// The texts equal the titles in loaderTable. Models without a loader, such as Zr36, have no item
// here.
constexpr std::array<ModelMenuItem, 8> newDocumentItems = {{
    {cmd::newZr12, "ПЧ Tovik Zr12"},
    {cmd::newZr24, "ПЧ Halmer Zr24"},
    {cmd::newZr48, "ПЧ Tovik Zr48"},
    {cmd::newZr48X, "ПЧ Tovik Zr48X"},
    {cmd::newYv20, "ПЧ Tovik Yv20"},
    {cmd::newYv32, "ПЧ Tovik Yv32"},
    {cmd::newYv33, "ПЧ Tovik Yv33"},
    {cmd::newJx9, "УПП Tovik Jx9"},
}};

// A model has one or two files; a null entry means there is no second one and openManual skips it.
struct Manual {
    int command;
    const char* item;
    const char* files[2];
};

// The command numbers have gaps at 41 and 44, so a manual is found by searching for its number and
// not by an index.
constexpr std::array<Manual, 8> manuals = {{
    {39, "ПЧ Tovik Zr12", {"Docs/Tovik_Zr12_Manual.pdf", nullptr}},
    {40, "ПЧ Halmer Zr24", {"Docs/Halmer_Zr24_Manual.pdf", nullptr}},
    {42, "ПЧ Tovik Zr48", {"Docs/Tovik_Zr48_Manual.pdf", "Docs/Tovik_Zr48_Manual_Ext.pdf"}},
    {43, "ПЧ Tovik Zr48X", {"Docs/Tovik_Zr48X_Manual.pdf", nullptr}},
    {45, "ПЧ Tovik Yv20", {"Docs/Tovik_Yv20_Manual.pdf", nullptr}},
    {46, "ПЧ Tovik Yv32", {"Docs/Tovik_Yv32_Manual.pdf", nullptr}},
    {47, "ПЧ Tovik Yv33", {"Docs/Tovik_Yv33_Manual.pdf", nullptr}},
    {48, "УПП Tovik Jx9", {"Docs/Tovik_Jx9_Manual.pdf", nullptr}},
}};

void errorBox(const char* text) { gui::messageBox("Ошибка", text, gui::Icon::Error); }

// Items join the menu or submenu begun last, so the order of these calls is the order on the
// screen.
void buildMenus()
{
    gui::menuBegin(win::main, "Файл");
    gui::submenuBegin("Новый");
    for (const auto& item : newDocumentItems)
        gui::menuItem(item.command, item.text);
    gui::submenuEnd();
    gui::menuItem(cmd::fileOpen, "Открыть");
    // Items given false start disabled, since no document is open yet.
    gui::menuItem(cmd::fileSave, "Сохранить", false);
    gui::menuItem(cmd::fileSaveAs, "Сохранить как", false);
    gui::menuSeparator();
    gui::menuItem(cmd::exportCsv, "Экспорт в CSV", false);
    gui::menuItem(cmd::print, "Печать", false);
    gui::menuSeparator();
    gui::menuItem(cmd::exit, "Выход");

    gui::menuBegin(win::main, "Подключение");
    gui::menuItem(cmd::commSettings, "Настройки связи");
    gui::menuItem(cmd::disconnect, "Отключить", false);
    gui::menuItem(cmd::monitor, "Монитор");
    // toggleMonitorWindow reads this mark to learn whether the window is shown, so it must start
    // off while the window is hidden.
    gui::checkMenuItem(cmd::monitor, false);

    gui::menuBegin(win::main, "Помощь");
    gui::menuItem(cmd::help, "Справка");
    gui::submenuBegin("Руководство по эксплуатации");
    for (const auto& manual : manuals)
        gui::menuItem(manual.command, manual.item);
    gui::submenuEnd();
    gui::menuItem(cmd::about, "О программе");
}

// The commands go to the Main Window. The enabled states given here are only a start: showPopupFor
// sets them anew for the clicked row and column each time before it shows a popup.
void buildPopups()
{
    gui::popupCreate(popup::readValue);
    gui::popupItem(popup::readValue, win::main, cmd::readCurrent, "Прочитать выбранный", false);
    gui::popupItem(popup::readValue, win::main, cmd::showDetails, "Показать подробнее...", false);
    gui::popupSeparator(popup::readValue);
    gui::popupItem(popup::readValue, win::main, cmd::copyCurrent, "Копировать выбранный в заданное");
    gui::popupItem(popup::readValue, win::main, cmd::copyAll, "Копировать все в заданное");

    gui::popupCreate(popup::setValue);
    gui::popupItem(popup::setValue, win::main, cmd::writeCurrent, "Записать выбранный параметр", false);
    gui::popupItem(popup::setValue, win::main, cmd::writeCurrentEeprom, "Записать выбранный параметр в EEPROM", false);
    gui::popupSeparator(popup::setValue);
    gui::popupItem(popup::setValue, win::main, cmd::setDefault, "Установить по умолчанию", false);

    gui::popupCreate(popup::clipboard);
    gui::popupItem(popup::clipboard, win::main, cmd::copyRowToClipboard, "Копировать в буфер выбранный", false);
    gui::popupItem(popup::clipboard, win::main, cmd::copyAllToClipboard, "Копировать в буфер все", false);
}

// The positions given here are provisional; layoutMainWindow places these controls again for the
// real window size.
void buildParametersTab()
{
    gui::button(win::main, ctl::readAllButton, {15, 520, 120, 30}, "Прочитать");
    gui::enableControl(ctl::readAllButton, false);
    gui::button(win::main, ctl::writeAllButton, {150, 520, 120, 30}, "Записать");
    gui::enableControl(ctl::writeAllButton, false);
    gui::label(win::main, ctl::legendChanged, {290, 520, 130, 15}, "Значение изменено", gui::Align::Centre, colourChanged);
    gui::label(win::main, ctl::legendReadWritten, {420, 520, 130, 15}, "Прочитано/записано", gui::Align::Centre,
               colourReadWritten);
    gui::label(win::main, ctl::legendFailed, {420, 535, 130, 15}, "Ошибка чтения/записи", gui::Align::Centre, colourFailed);
    gui::label(win::main, ctl::legendNotDefault, {290, 535, 130, 15}, "Не по умолчанию", gui::Align::Centre,
               colourNotDefault);
    const Bitmap& logo = logoImage();
    gui::picture(win::main, ctl::logo, {760, 515, 169, 35}, logo.pixels.data(), logo.width, logo.height);
    gui::tree(win::main, ctl::tree, {10, 8, 232, 500});
    gui::table(win::main, ctl::table, {251, 8, 684, 500});
    // The check column keeps its width of 22 and is not among the stored widths, so widths[0]
    // belongs to the second column and each index is one behind its column.
    const auto& widths = windowLayout.columnWidths;
    gui::tableSetColumns(ctl::table, {{"√", 22},
                                      {"Код", widths[0]},
                                      {"Название", widths[1]},
                                      {"Заданное значение", widths[2]},
                                      {"Прочитанное значение", widths[3]},
                                      {"Диапазон", widths[4]},
                                      {"По умолчанию", widths[5]},
                                      {"Modbus адр.", widths[6]},
                                      {"Modbus адр. EEPROM", widths[7]}});
    // From here on the table's clicks, scrolling and header resizing drive the in-place editors.
    gui::setTableHook(ctl::table, tableSubclassProc);
    // Tree and table have to exist before the splitter can take them as its two sides.
    gui::splitter(win::main, ctl::splitter, {10, 8, 925, 500}, ctl::tree, ctl::table);
    // Tree and table are missing from this list because the splitter stands for both.
    for (int id : {ctl::readAllButton, ctl::writeAllButton, ctl::legendChanged, ctl::legendReadWritten, ctl::legendFailed,
                   ctl::legendNotDefault, ctl::logo, ctl::splitter})
        gui::placeOnTab(ctl::tabPanel, 0, id);
}

// A failure is reported but does not stop the program: showWaitWindow does nothing when the window
// does not exist.
void buildWaitWindow()
{
    if (!gui::openWindow(win::wait, {0, 0, 270, 0}, "Загрузка параметров. Пожалуйста, подождите...", gui::toolWindow,
                         win::main))
        errorBox("Error Open Wait Window");
}

void buildMonitorWindow()
{
    if (!gui::openWindow(win::monitor, {10, 10, 355, 240}, "Монитор", gui::closeBox | gui::alwaysOnTop, win::main)) {
        errorBox("Error Open Monitor Window");
        // Without the window there is nothing to put the controls on. The program goes on, since
        // toggleMonitorWindow and the link's trace check for the window or its text area before
        // using them.
        return;
    }
    gui::textArea(win::monitor, ctl::traceText, {10, 10, 335, 190});
    gui::button(win::monitor, ctl::clearTraceButton, {245, 205, 100, 30}, "Очистить");
    gui::checkBox(win::monitor, ctl::logCheckBox, {15, 205, 205, 30}, "Записывать в log файл");
    // The box opens showing the current log setting; any value of logOut but 0 counts as on.
    gui::setState(ctl::logCheckBox, logOut != 0 ? 1 : 0);
}

// A stored number that is neither of the two known states opens the window at its normal size.
gui::WindowState stateOfSettings(std::int32_t state)
{
    if (state == windowStateMaximised)
        return gui::WindowState::Maximised;
    if (state == windowStateMinimised)
        return gui::WindowState::Minimised;
    return gui::WindowState::Normal;
}

// A stored size larger than the screen (a damaged or hand-edited settings file) is cut to the
// screen: a window of tens of thousands of pixels cannot even be painted. The default size always
// stands, so a small screen keeps the usual layout.
gui::Rect startSize()
{
    // A freshly made WindowLayout supplies the default size; windowLayout holds the stored one.
    const WindowLayout defaults;
    const gui::Rect screen = gui::availableScreenArea();
    // On a screen 1920 wide with a smaller default width, a stored 30000 becomes 1920 and a stored
    // 1000 stays. On a screen narrower than the default, the default is the limit.
    const int width = std::min<int>(windowLayout.width, std::max<int>(screen.w, defaults.width));
    const int height = std::min<int>(windowLayout.height, std::max<int>(screen.h, defaults.height));
    return {0, 0, width, height};
}

void mainWindowCallback(const gui::WindowMessage& message)
{
    if (message.kind == gui::WindowMessage::SizeChanged) {
        // The open editor lies over a table cell and is not moved by the layout, so it is hidden
        // before the table changes its size.
        hideCurrentEditor();
        layoutMainWindow();
    }
}

}  // namespace

// Returns false only when the Main Window itself cannot be opened; a missing Wait or Monitor
// Window is reported and passed over.
bool buildMainWindow()
{
    if (!gui::openWindow(win::main, startSize(), programTitle, gui::sizable | gui::withMenuAndStatus)) {
        errorBox("Error Open Main Window");
        return false;
    }

    using gui::Align;
    // Fields are addressed by position: 1 shows the model name, 3 the connection picture and 5 the
    // progress bar. newDocument writes to field 1 as well, so inserting a field means changing
    // those numbers everywhere.
    gui::statusFields(win::main, {{170, Align::Centre, false},
                                  {100, Align::Left, true},
                                  {100, Align::Centre, false},
                                  {30, Align::Left, true},
                                  {70, Align::Centre, false},
                                  {200, Align::Left, false},
                                  {10, Align::Left, true}});
    gui::statusText(win::main, 0, "Текущий тип оборудования:");
    gui::statusText(win::main, 1, currentModelName);
    gui::statusText(win::main, 2, "Подключение");
    showConnectionPicture(false);
    gui::statusText(win::main, 4, "Процесс");
    gui::statusProgress(win::main, 5);

    buildMenus();
    gui::tabPanel(win::main, ctl::tabPanel, {5, 5, 950, 585}, {"Параметры", "Оперативное управление"});
    buildParametersTab();
    buildPopups();
    layoutMainWindow();
    // Set after the layout, when the splitter has the size this position refers to.
    gui::setSplitterPosition(ctl::splitter, windowLayout.splitter);

    buildWaitWindow();
    buildMonitorWindow();

    // The hook is in place before the minimum size and the stored state first resize the window,
    // so the controls are laid out for the size it opens at.
    gui::setWindowHook(win::main, mainWindowCallback);
    gui::setMinimumOuterSize(win::main, 800, 600);
    gui::centreWindow(win::main, -1);  // at the size it opens at, the minimum included
    // The Comm Window centres itself on the Main Window: built only now, where that window stands.
    buildConnectionWindow();
    // The stored state is applied after centring, so a maximised or minimised window already has
    // its normal place, and before showing, so it does not appear in another state first.
    gui::setWindowState(win::main, stateOfSettings(windowLayout.state));
    gui::showWindow(win::main, true);
    gui::activateWindow(win::main);
    return true;
}

// Buttons, legends and logo keep a fixed distance from the bottom edge, while the tab panel and
// the splitter take up the remaining space. At an inner size of 960 by 640 the formulas give the
// positions used at creation: 640 - 120 = 520 for the buttons and 960 - 35 = 925 for the
// splitter's width.
void layoutMainWindow()
{
    const gui::Rect inner = gui::windowInnerRect(win::main);
    const int w = inner.w, h = inner.h;
    gui::moveControl(ctl::tabPanel, {5, 5, w - 10, h - 55});
    gui::moveControl(ctl::readAllButton, {15, h - 120, 120, 30});
    gui::moveControl(ctl::writeAllButton, {150, h - 120, 120, 30});
    gui::moveControl(ctl::legendChanged, {290, h - 120, 130, 15});
    gui::moveControl(ctl::legendReadWritten, {420, h - 120, 130, 15});
    gui::moveControl(ctl::legendFailed, {420, h - 105, 130, 15});
    gui::moveControl(ctl::legendNotDefault, {290, h - 105, 130, 15});
    gui::moveControl(ctl::logo, {w - 200, h - 125, 169, 35});
    // The tree and table follow the window instead of keeping their first size.
    gui::moveControl(ctl::splitter, {10, 8, w - 35, h - 140});
}

void toggleMonitorWindow()
{
    logLine(tagMonitor);
    // The menu mark doubles as the record of whether the window is shown, so mark and window must
    // change together. If the window could not be built, the mark stays as it is.
    if (gui::windowExists(win::monitor)) {
        if (gui::menuItemChecked(cmd::monitor)) {
            gui::checkMenuItem(cmd::monitor, false);
            gui::showWindow(win::monitor, false);
        } else {
            gui::checkMenuItem(cmd::monitor, true);
            gui::showWindow(win::monitor, true, false);
        }
    }
    // The Main Window becomes active again whichever way the switch went.
    gui::activateWindow(win::main);
}

// Opens each file listed for the command, so Zr48 opens two documents. A number that is not in the
// table opens nothing.
void openManual(int command)
{
    const auto folder = std::filesystem::current_path().string() + "/";
    for (const auto& manual : manuals)
        if (manual.command == command)
            for (const char* file : manual.files)
                if (file)
                    shell::openDocument(folder + file);
}

void showWaitWindow(bool show)
{
    if (!gui::windowExists(win::wait))
        return;
    if (show) {
        // Centred each time it is shown, because the Main Window may have been moved since.
        gui::centreWindow(win::wait, win::main);
        gui::showWindow(win::wait, true, false);
        // Painted immediately because newDocument goes straight on with its loading work; waiting
        // for the next regular repaint could leave the window blank until that work is done.
        gui::repaintWindowNow(win::wait);
    } else {
        gui::showWindow(win::wait, false);
    }
}

// Hides the editor of the current row, if it has one. Callers use it before the table under the
// editor changes: newDocument before it clears the description, the resize hook before it lays out
// the controls.
void hideCurrentEditor()
{
    const std::int32_t key = RowToKey.read(currentRow);
    if (key != 0 && gui::controlExists(key))
        gui::showControl(key, false);
}

void showConnectionPicture(bool connected)
{
    const Bitmap& image = connected ? connectedImage() : disconnectedImage();
    // Field 3 has to exist already, so the first call comes after statusFields.
    gui::statusPicture(win::main, 3, image.pixels.data(), image.width, image.height);
}
