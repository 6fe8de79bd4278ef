#pragma once

#include "shell/identity.h"

namespace zep {

// The first-start window of a new installation: the user firm's three name and address
// lines, the accounting-office mode and the 4-character administrator identifier (typed
// twice, shown as "*"). The answer is checked by the caller (checkIdentityAnswer), which asks
// again after a refused one.
class QtIdentityPrompt : public IdentityPrompt {
public:
    std::optional<IdentityAnswer> askIdentity() override;

private:
    // The last answer given; a window opened again (after a refusal) starts from it.
    std::optional<IdentityAnswer> m_last;
};

} // namespace zep
