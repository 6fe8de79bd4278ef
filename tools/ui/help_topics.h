#pragma once

#include <QString>

#include <vector>

// The topics of the suite's help viewer, fixed in the program: key (matched exactly),
// caption and text (lines ended by CR LF, opening with an empty line and a heading line).

namespace zep {

struct HelpTopic {
    QString key;
    QString caption;
    QString text;
};

const std::vector<HelpTopic>& helpTopics();
// The topic of `key`, compared exactly (letters, case and length); nullptr for none.
const HelpTopic* findHelpTopic(const QString& key);

} // namespace zep
