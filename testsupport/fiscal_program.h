#pragma once

#include "shared/lib/program_runner.h"

#include <QByteArray>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace zep::testing {

// Plays the fiscal printer's communication program for a RecordingRunner: it takes the
// command file named by the last argument, keeps what it was sent in `sent` and answers
// "GOTOWE" in the same file, as the program does when the receipt is printed.
inline std::function<void(const RecordingRunner::Call&)> fiscalProgramAnswering(QByteArray& sent)
{
    return [&sent](const RecordingRunner::Call& call) {
        QFile f(call.arguments.last());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        sent = f.readAll();
        f.resize(0);
        f.write("GOTOWE");
    };
}

} // namespace zep::testing
