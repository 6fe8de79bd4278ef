#include "payroll/ui/grid_columns.h"

#include "shared/lib/conv.h"

namespace zep::payroll {

QString fieldText(store::Cursor& c, const char* field)
{
    store::Result<store::Value> v = c.get(field);
    if (!v)
        return QString();
    if (v->kind() == store::Value::Kind::Text)
        return QString::fromStdString(v->text()).trimmed();
    if (v->kind() == store::Value::Kind::Number)
        return QString::number(v->number(), 'g', 17);
    return QString();
}

GridColumn textColumn(const char* caption, const char* field)
{
    return GridColumn{QString::fromUtf8(caption), [field](store::Cursor& c) { return fieldText(c, field); }};
}

GridColumn numberColumn(const char* caption, const char* field, int width, int decimals)
{
    return GridColumn{QString::fromUtf8(caption),
                      [field, width, decimals](store::Cursor& c) {
                          store::Result<store::Value> v = c.get(field);
                          if (!v || v->kind() != store::Value::Kind::Number)
                              return QString();
                          return str(v->number(), width, decimals).trimmed();
                      },
                      Qt::AlignRight | Qt::AlignVCenter};
}

} // namespace zep::payroll
