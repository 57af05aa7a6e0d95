#pragma once
// The system's variant conversion of a call's result: empty gives "" / 0;
// null or a text that is no number throws EVariantTypeCastError, a number out
// of range EVariantOverflowError.
#include <string>

#include "platform/com/Variant.h"

namespace engine {

std::wstring VariantToText(const platform::Variant& value);
long VariantToInt(const platform::Variant& value);

}  // namespace engine
