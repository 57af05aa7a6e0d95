#pragma once
// The form resource of TForm1: its controls in creation order, per variant.
// A program's identity row names its variant.
#include <vector>

#include "platform/window/Control.h"

namespace harness {

enum class ControlKind { Label, StaticText, Button };
enum class ClickHandler { None, Button1Click, Button2Click };

// What a value label shows. Start-up empties the labels in this order.
enum class Role { None, Version, Input, Hist1, Hist2, Output, Code, Time };
constexpr Role kValueRoles[] = {Role::Version, Role::Input, Role::Hist1, Role::Hist2,
                                Role::Output,  Role::Code,  Role::Time};

struct LayoutRow {
    ControlKind kind;
    platform::ControlArgs args;
    ClickHandler onClick;
    Role role = Role::None;
};

using Layout = std::vector<LayoutRow>;

// With the input and the two history files; with the input file only.
extern const Layout kLayoutWithHistories;
extern const Layout kLayoutInputOnly;

struct Identity;
// The rows of the identity's variant.
const Layout& LayoutFor(const Identity& identity);

}  // namespace harness
