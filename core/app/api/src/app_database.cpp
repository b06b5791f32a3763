// appOpenDatabase: the start-up check of the library database.
#include "kestova/app/api/bodies.hpp"
#include "kestova/storage/app_database.hpp"

namespace kestova::app::api {

DatabaseOpen body(fn::appOpenDatabase, Text data_folder) {
    auto out = storage::open_app_database(data_folder);
    DatabaseOpen reply;
    reply.code = std::move(out.code);
    reply.databasePath = std::move(out.database_path);
    reply.schemaBefore = out.schema_before;
    reply.schemaAfter = out.schema_after;
    reply.foundSchema = out.found;
    reply.supportedSchema = out.supported;
    reply.backupPath = std::move(out.backup_path);
    reply.detail = std::move(out.detail);
    return reply;
}

}  // namespace kestova::app::api
