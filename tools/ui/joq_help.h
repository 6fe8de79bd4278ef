#pragma once

#include "shared/ui/zep_window.h"

#include <QString>

class QLabel;
class QPlainTextEdit;

namespace zep
{

// The suite's help viewer: window "Informacje pomocnicze" without title-bar buttons, showing
// the title and the text of one topic; "Koniec" (`bt_end`) and Esc close it. Controls: the
// title label `lab_tytul` and the read-only text `edt_info`.
class joq_help final : public ZepWindow
{
    Q_OBJECT
public:
    explicit joq_help(const QString& key, QWidget* parent = nullptr);

    // Opens the topic `key` modeless under the handle `help_obj`, after closing a help window
    // that the handle still holds. The caller does not wait for it.
    static joq_help* open(const QString& key);

    // The topic's title and text; for a key without a topic an empty title and
    // "Brak informacji na podany temat...".
    static QString topicTitle(const QString& key);
    static QString topicText(const QString& key);
};

} // namespace zep
