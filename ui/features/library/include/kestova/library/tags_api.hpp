// The tag calls of the core, the picture chooser of covers, and showing a file in the file manager.
//
// TagsApi fails before the core with ui::StateError("library") when the core is not loaded; the
// core's own failures arrive as ui::CoreError whose text holds one of its tag codes (tagError
// turns both into the message to show).
//
// revealInFileManager is the shared views' (kestova/views/reveal.hpp).
#pragma once

#include <QtCore/QString>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "kestova/api/records.hpp"
#include "kestova/state/container.hpp"
#include "kestova/views/reveal.hpp"

namespace kestova::library {

class TagsApi {
public:
    virtual ~TagsApi() = default;
    virtual QCoro::Task<api::TagSheet> get(int64_t id) = 0;
    virtual QCoro::Task<api::LibraryItem> save(int64_t id, api::TagFields fields, std::optional<QString> renameTo,
                                               bool writeFile) = 0;
    // mode: "image", "source", "frame", "none".
    virtual QCoro::Task<api::LibraryItem> cover(int64_t id, QString mode, std::optional<double> atSecs,
                                                std::optional<QString> picture) = 0;
};
extern const state::Provider<std::shared_ptr<TagsApi>> tagsApiProvider;

// The open-file dialog for a cover picture: a type group's label; answers a path or none.
using CoverImagePicker = std::function<QCoro::Task<std::optional<QString>>(QString label)>;
extern const state::Provider<CoverImagePicker> coverImagePickerProvider;

using views::revealInFileManager;

}  // namespace kestova::library
