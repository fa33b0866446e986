/*
 * Splits a tool's arguments into named options and positional arguments against a list of accepted
 * options, stopping at the first bad one. Values are kept as text; the parse functions below turn
 * them into numbers or sizes and return nothing for text that does not fit in full, so a caller
 * can report it.
 */
#include "tools/common/CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace Tavi::Tools
{

juce::Result CommandLine::parse (int argc, const char* const* argv, const std::vector<OptionSpec>& specs)
{
    values.clear();
    positionalArgs.clear();

    auto findSpec = [&specs] (const juce::String& name) -> const OptionSpec*
    {
        for (const auto& s : specs)
            if (name == s.name)
                return &s;
        return nullptr;
    };

    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg = juce::CharPointer_UTF8 (argv[i]);

        // A single dash does not make an option, so "-5" is positional, as is everything after a
        // lone "--".
        if (optionsEnded || ! arg.startsWith ("--"))
        {
            positionalArgs.add (arg);
            continue;
        }
        if (arg == "--")
        {
            optionsEnded = true;
            continue;
        }

        const auto body = arg.substring (2);
        // "--size=700x550" gives the name "size"; without "=" the whole body is the name.
        const auto name = body.upToFirstOccurrenceOf ("=", false, false);
        const auto* spec = findSpec (name);
        if (spec == nullptr)
            return juce::Result::fail ("unknown option --" + name + " (see --help)");

        juce::String value;
        if (spec->takesValue)
        {
            if (body.containsChar ('='))
                value = body.fromFirstOccurrenceOf ("=", false, false);
            else if (i + 1 < argc)
                value = juce::CharPointer_UTF8 (argv[++i]);
            else
                return juce::Result::fail ("option --" + name + " needs a value");
        }
        else if (body.containsChar ('='))
        {
            return juce::Result::fail ("option --" + name + " takes no value");
        }

        auto& list = values[name];
        if (! list.isEmpty() && ! spec->repeatable)
            return juce::Result::fail ("option --" + name + " given more than once");
        // A flag stores an empty string, which makes has() true and lets the check above notice a
        // repeated flag.
        list.add (value);
    }
    return juce::Result::ok();
}

juce::String CommandLine::value (const juce::String& name, const juce::String& fallback) const
{
    const auto it = values.find (name);
    // An entry is never left without a string, so index 0 exists; for a repeatable option this is
    // the first value given.
    return it == values.end() ? fallback : it->second[0];
}

juce::StringArray CommandLine::all (const juce::String& name) const
{
    const auto it = values.find (name);
    return it == values.end() ? juce::StringArray() : it->second;
}

std::optional<double> parseNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return std::nullopt;

    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it, so an old ERANGE would refuse a
    // good number.
    errno = 0;
    const double v = std::strtod (utf8.c_str(), &end);
    // "12ab" fails because end stops at the "a", "1e999" on the range error, and "inf" or "nan" on
    // the finite check.
    if (end == utf8.c_str() || *end != '\0' || errno == ERANGE || ! std::isfinite (v))
        return std::nullopt;
    return v;
}

std::optional<int> parseInteger (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return std::nullopt;

    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol (utf8.c_str(), &end, 10);
    // long has 64 bits on some platforms, so 3000000000 may parse without ERANGE and needs the
    // explicit int limits.
    if (end == utf8.c_str() || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        return std::nullopt;
    return (int) v;
}

std::optional<std::pair<int, int>> parseSize (const juce::String& text)
{
    const auto w = parseInteger (text.upToFirstOccurrenceOf ("x", false, true));
    // In "1x2x3" the height text is "2x3", which is no integer, so the size is refused. The x may
    // be in either case.
    const auto h = parseInteger (text.fromFirstOccurrenceOf ("x", false, true));
    if (! text.containsIgnoreCase ("x") || ! w.has_value() || ! h.has_value() || *w < 1 || *h < 1 || *w > 8192 || *h > 8192)
        return std::nullopt;
    return std::make_pair (*w, *h);
}

} // namespace Tavi::Tools
