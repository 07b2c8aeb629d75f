/*
 * Shows help pages in a text browser that reads them from the archive. showHelp() opens the
 * archive and checks the topic before it touches the window, so a failed request leaves a page
 * already on screen alone. The browser then owns the archive, and its first page and the links
 * followed from it are fetched through loadResource().
 */
#include "platform/help/help_window.h"

#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

#include <memory>

#include "platform/gui/gui.h"
#include "platform/help/chm_archive.h"
#include "platform/help/page_text.h"

namespace help {
namespace {
constexpr char scheme[] = "chm";

// Pages and pictures come out of the archive; links to other places are not followed.
class HelpBrowser : public QTextBrowser {
public:
    explicit HelpBrowser(std::unique_ptr<ChmArchive> archive)
        : archive_(std::move(archive)), language_(archive_->language())
    {
        setOpenExternalLinks(false);
        setOpenLinks(true);
        resize(720, 540);
        setWindowTitle(QStringLiteral("Справка"));
    }

    QVariant loadResource(int type, const QUrl& url) override
    {
        if (url.scheme() != QLatin1String(scheme))
            return {};
        const auto bytes = archive_->read(url.path().toStdString());
        if (!bytes)
            return {};
        const QByteArray data(bytes->data(), static_cast<qsizetype>(bytes->size()));
        // Pages are handed over as decoded text, with the file's language as the fallback for the
        // charset; other resources stay raw bytes.
        if (type == QTextDocument::HtmlResource)
            return helpPageText(data, language_);
        return data;
    }

    bool has(const std::string& topic) const { return archive_->read(topic).has_value(); }

private:
    // Must stay declared before language_, whose initialiser reads through it.
    std::unique_ptr<ChmArchive> archive_;
    std::uint32_t language_;
};

QPointer<HelpBrowser> window;
}  // namespace

HelpShown showHelp(const std::string& chmPath, const std::string& topic)
{
    auto archive = std::make_unique<ChmArchive>(chmPath);
    if (!archive->isOpen())
        return archive->missing() ? HelpShown::fileMissing : HelpShown::fileUnreadable;
    std::string page = topic.empty() ? archive->defaultTopic() : topic;
    // A topic may come without its leading slash: "a.htm" is looked up as "/a.htm".
    if (!page.empty() && page.front() != '/')
        page.insert(page.begin(), '/');
    if (page.empty() || !archive->read(page))
        return HelpShown::topicMissing;
    gui::initialise();
    closeHelp();
    window = new HelpBrowser(std::move(archive));
    // Closing the window frees the browser and its archive, and the QPointer turns null by itself.
    window->setAttribute(Qt::WA_DeleteOnClose);
    QUrl url;
    url.setScheme(QLatin1String(scheme));
    url.setPath(QString::fromStdString(page));
    window->setSource(url, QTextDocument::HtmlResource);
    window->show();
    window->raise();
    return HelpShown::shown;
}

std::string shownTopic() { return window ? window->source().path().toStdString() : std::string(); }

void closeHelp()
{
    if (window)
        delete window.data();
}

}  // namespace help
