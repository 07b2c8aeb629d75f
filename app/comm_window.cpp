/*
 * Builds the connection window, shows and hides it, and routes its events to the commands that
 * connect, disconnect or load a model. The lists themselves hold the line settings: a port scan
 * and a connect read them back through takeLineSettingsFromWindow, so what is selected at that
 * moment is what counts. The wait time and the repeat count are instead passed on as soon as their
 * fields report an event. Building ends with a port scan, so the lists must be filled before it.
 */
#include "app/comm_window.h"

#include <array>
#include <string>

#include "app/connection.h"
#include "app/help_file.h"
#include "app/loader_table.h"
#include "app/log_file.h"
#include "app/log_tags.h"
#include "app/program_state.h"
#include "app/settings_file.h"
#include "app/window_ids.h"
#include "description/description_store.h"
#include "link/port_scan.h"
#include "platform/gui/message_box.h"

namespace {
using namespace commctl;

// A position here is also a position in baudList, which is filled in this order, and
// applyLinkDefaults selects by that index. The build's selection of 3 is "9600"; inserting a rate
// before it would change the default.
constexpr std::array<const char*, 8> baudTexts = {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};

// The code is stored as the list item's data and read back from there for the selected entry, so
// the entries can be reordered without changing which code a text stands for. Only the build's
// selection of position 0 depends on the order.
struct ParityEntry {
    const char* text;
    long code;
};
// The driver's codes, so "Чет (Even)" comes before "Нечет (Odd)" while their codes run the other way.
constexpr std::array<ParityEntry, 5> parityEntries = {{
    {"Нет", 0}, {"Чет (Even)", 2}, {"Нечет (Odd)", 1}, {"Единица (Mark)", 3}, {"Ноль (Space)", 4}}};

// Wide enough to show "Единица (Mark)" and "ПЧ Halmer Zr24" whole; the frame and the window still
// hold every list, and the lists of the frame keep one width so their column stays aligned.
constexpr int listWidth = 106;

// A number past the bound shows as the bound, so the field holds what the engine waits. An empty
// field stays empty while the user types a new number.
void takeTimeoutField()
{
    const std::int64_t typed = leadingNumber(gui::text(timeoutField));
    setWaitTimer(typed);
    // Rewriting only on a difference leaves the user's text alone while the typed number is within
    // bounds.
    if (typed != waitTimer)
        gui::setText(timeoutField, std::to_string(waitTimer));
}

void labelRight(int id, gui::Rect r, const char* text) { gui::label(win::comm, id, r, text, gui::Align::Right); }

// These entries get no item data, so readers go by their text or position; selected is a
// zero-based position, as in {"7", "8"} with 1 for "8".
void list(int id, gui::Rect r, std::initializer_list<const char*> entries, int selected)
{
    gui::comboBox(win::comm, id, r);
    for (const char* entry : entries)
        gui::addItem(id, entry);
    gui::setState(id, selected);
}
}  // namespace

void buildConnectionWindow()
{
    if (!gui::openWindow(win::comm, {0, 0, 340, 335}, "Настройки подключения", gui::closeBox, win::main)) {
        gui::messageBox("Ошибка", "Error Open Comm Window", gui::Icon::Error);
        return;
    }
    gui::button(win::comm, connectButton, {45, 290, 100, 30}, "Подключить");
    // Stays disabled until scanComPorts, called at the end of the build, has found at least one
    // port.
    gui::enableControl(connectButton, false);
    gui::button(win::comm, disconnectButton, {192, 290, 100, 30}, "Отключить");
    gui::enableControl(disconnectButton, false);
    gui::button(win::comm, helpButton, {300, 290, 30, 30}, "?");
    gui::button(win::comm, autoSearchButton, {225, 135, 100, 30}, "Автопоиск");
    gui::enableControl(autoSearchButton, false);
    gui::button(win::comm, defaultsButton, {225, 180, 100, 30}, "По умолчанию");
    gui::frame(win::comm, portFrame, {15, 15, 195, 205}, "Настройка СОМ порта");
    labelRight(portLabel, {20, 43, 60, 15}, "Выбрать");
    gui::comboBox(win::comm, portList, {90, 40, listWidth, 20});
    labelRight(baudLabel, {20, 73, 60, 15}, "Скорость");
    gui::comboBox(win::comm, baudList, {90, 70, listWidth, 20});
    for (const char* baud : baudTexts)
        gui::addItem(baudList, baud);
    gui::setState(baudList, 3);
    labelRight(dataBitsLabel, {20, 103, 60, 15}, "Бит");
    list(dataBitsList, {90, 100, listWidth, 20}, {"7", "8"}, 1);
    labelRight(stopBitsLabel, {20, 133, 60, 15}, "Стоп бит");
    list(stopBitsList, {90, 130, listWidth, 20}, {"1", "1.5", "2"}, 0);
    labelRight(parityLabel, {20, 163, 60, 15}, "Четность");
    gui::comboBox(win::comm, parityList, {90, 160, listWidth, 20});
    for (const auto& entry : parityEntries)
        gui::addItem(parityList, entry.text, entry.code);
    gui::setState(parityList, 0);
    gui::label(win::comm, addressLabel, {225, 75, 95, 15}, "Modbus адрес", gui::Align::Centre);
    // Valid Modbus slave addresses; the field's text is what Connect uses.
    gui::spinner(win::comm, addressField, {240, 100, 70, 20}, 1, 247);
    if (deviceAddressText.empty())
        deviceAddressText.assign(1, '1');
    gui::setText(addressField, deviceAddressText);
    labelRight(modeLabel, {20, 193, 60, 15}, "Режим");
    list(modeList, {90, 190, listWidth, 20}, {"Modbus RTU", "Modbus ASCII"}, 0);
    gui::enableControl(modeList, false);
    gui::label(win::comm, modelLabel, {215, 15, 115, 15}, "Тип оборудования:", gui::Align::Centre);
    gui::comboBox(win::comm, modelList, {225, 40, listWidth, 20});
    // The entries follow the order of loaderTable, so a position in this list is also the index
    // that loadModelAt uses. Sorting or filtering the list would load the wrong model.
    for (const ModelEntry& model : loaderTable)
        gui::addItem(modelList, model.title);
    gui::setState(modelList, 0);
    labelRight(timeoutLabel, {20, 228, 190, 15}, "Время ожидания ответа, мс");
    gui::editField(win::comm, timeoutField, {225, 225, 60, 20}, -1, true);
    gui::setText(timeoutField, std::to_string(waitTimer));
    labelRight(attemptsLabel, {20, 258, 190, 15}, "Количество повторных запросов");
    gui::spinner(win::comm, attemptsField, {225, 255, 60, 20}, 0, 5);
    gui::setState(attemptsField, repeatCount);
    gui::centreWindow(win::comm, win::main);
    // Comes last because the scan reads the baud, data-bits, stop-bits and parity lists before it
    // tries the ports.
    scanComPorts();
}

void applyLinkDefaults()
{
    // Without a loaded description the address and the lists keep what the user chose.
    const LinkDefaults* defaults = loadedLinkDefaults();
    if (!defaults)
        return;
    gui::setText(addressField, std::to_string(defaults->deviceAddress));
    // A rate without an entry changes nothing: 19200 selects position 4, while 14400 leaves the
    // selection as it was.
    for (std::size_t i = 0; i < baudTexts.size(); ++i)
        if (defaults->baudRate == static_cast<std::uint32_t>(leadingNumber(baudTexts[i])))
            gui::setState(baudList, static_cast<int>(i));
    // The list begins at 7, so the value less 7 is the position: 8 gives 1.
    if (defaults->dataBits == 7 || defaults->dataBits == 8)
        gui::setState(dataBitsList, defaults->dataBits - 7);
    // 1, 1.5 and 2 are exact in a float, so comparing with == finds them reliably. Any other value
    // leaves the selection alone.
    if (defaults->stopBits == 1.0f)
        gui::setState(stopBitsList, 0);
    else if (defaults->stopBits == 1.5f)
        gui::setState(stopBitsList, 1);
    else if (defaults->stopBits == 2.0f)
        gui::setState(stopBitsList, 2);
    // Matched by code and not by position: code 1 selects position 2, "Нечет (Odd)".
    for (std::size_t i = 0; i < parityEntries.size(); ++i)
        if (defaults->parityCode == parityEntries[i].code)
            gui::setState(parityList, static_cast<int>(i));
}

void selectModelEntry(const std::string& modelName)
{
    const int count = gui::itemCount(modelList);
    for (int i = 0; i < count; ++i)
        if (gui::itemText(modelList, i) == modelName) {
            gui::setState(modelList, i);
            return;
        }
}

void showConnectionWindow()
{
    logLine(tagCommunication);
    // Without the window there is nothing to show, and the Main Window must stay usable.
    if (!gui::windowExists(win::comm))
        return;
    // From here on the Main Window is locked until closeConnectionWindow or a successful
    // connectDevice enables it again.
    gui::enableWindow(win::main, false);
    gui::showWindow(win::comm, true);
    gui::activateWindow(win::comm);
    // A scan refills the port list and selects its first entry, which while connected would
    // replace the name of the port in use.
    if (connectedPort == 0)
        scanComPorts();
    if (documentState != 0)
        selectModelEntry(currentModelName);
}

void closeConnectionWindow()
{
    // The Main Window is given back whether or not this window exists, so a missing window cannot
    // leave it locked.
    if (gui::windowExists(win::comm))
        gui::showWindow(win::comm, false);
    gui::enableWindow(win::main, true);
    gui::activateWindow(win::main);
}

void connectionWindowEvents(const gui::Event& event)
{
    // The close box only hides the window, so the lists and their selections are still there for
    // the next showing.
    if (event.kind == gui::EventKind::Close) {
        closeConnectionWindow();
        return;
    }
    if (event.kind != gui::EventKind::Control)
        return;
    // A list also reports the keyboard coming to it and the return key; only the user's pick of an
    // entry is a choice.
    if ((event.id == portList || event.id == modelList) && event.type != gui::EventType::Change)
        return;
    switch (event.id) {
    case portList: {
        const std::string selected = gui::text(portList);
        logLine(tagSelectPort + selected);
        // This entry is a command and not a port. After the scan the first entry is selected; if
        // no port was found, that is the refresh entry itself, and Connect is disabled.
        if (selected == refreshPortsEntry)
            scanComPorts();
        break;
    }
    case timeoutField: takeTimeoutField(); break;
    case attemptsField: setRepeatCount(leadingNumber(gui::text(attemptsField))); break;
    case helpButton: openHelpFile("Paramora_Connect.htm"); break;
    case connectButton: connectDevice(); break;
    case disconnectButton: disconnectDevice(); break;
    case modelList: modelSelected(); break;
    case defaultsButton: defaultSettings(); break;
    default: break;
    }
}

void scanComPorts()
{
    // Taken before the ports are tried, because a port is listed only if it opens with these
    // settings.
    takeLineSettingsFromWindow();
    gui::clearItems(commctl::portList);
    for (const std::string& path : freeSerialPorts())
        gui::addItem(commctl::portList, path);
    gui::addItem(commctl::portList, refreshPortsEntry);
    gui::setState(commctl::portList, 0);
    // The refresh entry alone makes the count 1, so more than 1 means a port was found: two ports
    // give 3 and enable the button.
    gui::enableControl(commctl::connectButton, gui::itemCount(commctl::portList) > 1);
}
