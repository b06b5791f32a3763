// The browser-extension registration calls, for the application folder of the running program.
#include "kestova/app/api/bodies.hpp"
#include "kestova/app/extension/registration.hpp"

namespace kestova::app::api {

Result<ExtensionStatus> body(fn::extensionSetEnabled, Text data_dir, bool enabled) {
    return extension::set_extension_enabled(extension::application_dir(), data_dir, enabled);
}

ExtensionStatus body(fn::extensionStatus, Text data_dir) {
    return extension::apply_native_host_registration(extension::application_dir(), data_dir);
}

bool body(fn::extensionTest, Text data_dir) {
    return extension::test_extension(extension::application_dir(), data_dir);
}

}  // namespace kestova::app::api
