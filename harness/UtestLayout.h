#pragma once
// The form resource of TForm1: its controls in creation order, per variant.
#include <vector>

#include "harness/Identity.h"
#include "platform/Control.h"

namespace harness {

enum class ControlKind { Label, StaticText, Button };
enum class ClickHandler { None, Button1Click, Button2Click };

struct LayoutRow {
    ControlKind kind;
    platform::ControlArgs args;
    ClickHandler onClick;
};

// The rows for the identity's variant (with or without the history files).
const std::vector<LayoutRow>& LayoutFor(const Identity& identity);

}  // namespace harness
