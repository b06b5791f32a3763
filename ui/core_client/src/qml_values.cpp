/*
 * Throws std::invalid_argument with the place and the wanted kind, and never returns normally.
 */
#include "kestova/core_client/qml_values.hpp"

namespace kestova::ui::detail {

void bad_qml_value(std::string_view where, std::string_view wanted) {
    throw std::invalid_argument("QML value for " + std::string(where) + " is not " + std::string(wanted));
}

}  // namespace kestova::ui::detail
