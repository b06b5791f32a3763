/*
 * Puts the core library's tag calls (reading, saving, changing the cover) and a file picker for
 * cover images behind providers. The tag methods first get the library through ready(), convert Qt
 * strings to standard ones and await the core. While the library is not initialised they fail with
 * a StateError, which reaches the caller when it awaits the task.
 */
#include "kestova/library/tags_api.hpp"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QUrl>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

#include "kestova/core_client/corva_lib.hpp"
#include "kestova/views/open_media.hpp"

namespace kestova::library {

namespace {

class CorvaTagsApi final : public TagsApi {
public:
    QCoro::Task<api::TagSheet> get(int64_t id) override { co_return co_await ready().tagsGet(id); }
    QCoro::Task<api::LibraryItem> save(int64_t id, api::TagFields fields, std::optional<QString> renameTo,
                                       bool writeFile) override {
        auto& a = ready();
        // An absent name stays absent and is not turned into an empty string, so the core can tell
        // the two apart.
        const std::optional<std::string> name = renameTo ? std::optional<std::string>(renameTo->toStdString()) : std::nullopt;
        co_return co_await a.tagsSave(id, fields, writeFile, name);
    }
    QCoro::Task<api::LibraryItem> cover(int64_t id, QString mode, std::optional<double> atSecs,
                                        std::optional<QString> picture) override {
        auto& a = ready();
        const std::string m = mode.toStdString();
        const std::optional<std::string> pic = picture ? std::optional<std::string>(picture->toStdString()) : std::nullopt;
        // The core takes the picture before the time, the reverse of this method's own order.
        co_return co_await a.tagsCover(id, m, pic, atSecs);
    }

private:
    // Checked at each call and not on construction, so the provider may create the object before
    // the library is initialised.
    static ui::CorvaLibApiImpl& ready() {
        if (!ui::CorvaLib::instance().initialized()) throw ui::StateError("library");
        return ui::CorvaLib::instance().api();
    }
};

}  // namespace

const state::Provider<std::shared_ptr<TagsApi>> tagsApiProvider =
    state::Provider<std::shared_ptr<TagsApi>>([](state::Ref) -> std::shared_ptr<TagsApi> {
        return std::make_shared<CorvaTagsApi>();
    }).named("tagsApi");

const state::Provider<CoverImagePicker> coverImagePickerProvider = state::Provider<CoverImagePicker>([](state::Ref) {
    return CoverImagePicker([](QString label) -> QCoro::Task<std::optional<QString>> {
        const QStringList extensions{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                     QStringLiteral("webp"), QStringLiteral("bmp"), QStringLiteral("gif")};
        const QStringList picked = co_await views::pick_media_files(label, extensions);
        // An empty list means that nothing was picked, and the caller gets no value instead of an
        // empty path.
        if (picked.isEmpty()) co_return std::nullopt;
        // One cover is wanted, so further picked files are ignored.
        co_return picked.first();
    });
}).named("coverImagePicker");

}  // namespace kestova::library
