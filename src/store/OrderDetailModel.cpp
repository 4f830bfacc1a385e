/*
 * Compares two orders one field at a time, using the shared table of order fields.
 */
#include "OrderDetailModel.h"

#include "OrderFields.h"

bool TDBOrderDetailModel::operator==(const TDBOrderDetailModel& o) const
{
    for (const TOrderField& f : TOrderFields::All())
        if (!f.Equal(*this, o))
            return false;
    return true;
}
