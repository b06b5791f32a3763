// The link calls of the downloads family: the check of a typed link, the analyses of a link and
// of its playlist, and the preset download choices.
#include "kestova/app/api/bodies.hpp"
#include "kestova/app/link_analysis.hpp"

namespace kestova::app::api {

LinkCheck body(fn::getCheckLink, Text text) { return check_link(text); }

}  // namespace kestova::app::api
