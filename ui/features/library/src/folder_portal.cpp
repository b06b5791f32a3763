// The folder dialog through the desktop portal (the file chooser with "directory"): the app has no
// widgets, and the portal draws the desktop's own dialog.
#include "kestova/library/folders.hpp"
#include "kestova/views/open_media.hpp"

namespace kestova::library {

QCoro::Task<std::optional<QString>> pick_folder_portal() {
    QVariantMap options;
    options.insert(QStringLiteral("directory"), true);
    const QStringList picked = co_await views::portal_open_file(QString(), std::move(options));
    if (picked.isEmpty()) co_return std::nullopt;
    co_return picked.first();
}

}  // namespace kestova::library
