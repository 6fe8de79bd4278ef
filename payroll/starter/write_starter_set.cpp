// Writes the starter set's exchange files into the folder given (payroll/starter/wymiana when
// the set's definitions change): zep_starter_set <folder>
#include "payroll/starter_set.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "zep_starter_set <folder>\n");
        return 2;
    }
    QString error;
    if (!zep::payroll::writeStarterSet(args[1], &error)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
