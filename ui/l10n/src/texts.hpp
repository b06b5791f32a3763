#pragma once
// The three language objects behind `L10n`. Each answers every key: the switch over `Text` has no
// default, and the build treats a missing case as an error.
#include "kestova/l10n/l10n.hpp"

namespace kestova::l10n {

class L10nEn final : public L10n {
public:
    Language language() const override { return Language::en; }
    std::string_view text(Text text) const override;
};

class L10nFr final : public L10n {
public:
    Language language() const override { return Language::fr; }
    std::string_view text(Text text) const override;
};

class L10nMg final : public L10n {
public:
    Language language() const override { return Language::mg; }
    std::string_view text(Text text) const override;
};

} // namespace kestova::l10n
