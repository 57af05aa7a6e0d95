#pragma once
// The input vocabulary: a <reeks> element, optionally named by its attribute
// naam, holding <waarde> elements with one number each.
#include <string>

namespace demo {

struct Series {
    std::wstring name;  // attribute naam; empty when absent
    long count = 0;
    double total = 0;
    double minimum = 0;  // minimum and maximum only mean something when count > 0
    double maximum = 0;
};

// Reads a series from an XML text whose numbers use separator. what names the
// text in error messages ("Invoer", "Historie 1"). Throws DemoError.
Series ReadSeries(const std::wstring& text, wchar_t separator, const std::wstring& what);

}  // namespace demo
