/*
 * Gathers the Qt messages of several processes in one file and prints each distinct text with its
 * count. An environment variable links the processes: the first one sets it, its children inherit
 * it, and the handler appends to the file it names. Without that file the messages go to stderr.
 */
#include "bench/qt_messages.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <utility>
#include <vector>

namespace {

constexpr const char* fileVariable = "PARAMORA_BENCH_QT_MESSAGES";

void keepMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    static std::FILE* file = [] {
        const char* path = std::getenv(fileVariable);
        std::FILE* opened = path ? std::fopen(path, "a") : nullptr;
        // Line by line: a child that ends with _Exit loses nothing.
        if (opened)
            std::setvbuf(opened, nullptr, _IOLBF, 0);
        return opened;
    }();
    QString line = message;
    // One message must stay one line, because the summary counts equal lines.
    line.replace(QChar('\n'), QChar(' '));
    const QByteArray text = line.toUtf8();
    // A fatal message ends the process: it belongs where the user sees it at once.
    if (!file || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", text.constData());
    if (file)
        std::fprintf(file, "%s\n", text.constData());
}

}  // namespace

void keepQtMessagesOutOfFigures() { qInstallMessageHandler(keepMessage); }

void startRunQtMessages(const std::string& folder)
{
    setenv(fileVariable, (folder + "/qt-messages.txt").c_str(), 1);
}

void summariseRunQtMessages()
{
    const char* path = std::getenv(fileVariable);
    std::ifstream file(path ? path : "");
    std::map<std::string, int> counts;
    for (std::string line; std::getline(file, line);)
        ++counts[line];
    // If no message created the file, no lines are read and nothing is printed.
    if (counts.empty())
        return;
    std::vector<std::pair<int, std::string>> mostFirst;
    // Negated counts make the ascending sort put the most frequent first: 3 and 7 sort as -7, -3.
    // Equal counts fall in text order.
    for (const auto& [text, count] : counts)
        mostFirst.emplace_back(-count, text);
    std::sort(mostFirst.begin(), mostFirst.end());
    std::fprintf(stderr, "\nQt's messages during the run, not figures (how often each came):\n");
    for (const auto& [negativeCount, text] : mostFirst)
        std::fprintf(stderr, "%6d  %s\n", -negativeCount, text.c_str());
}
