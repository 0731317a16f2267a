// Corrects the Turtle files JUCE 7.0.5 writes into an LV2 bundle, after its own helper has run:
//  - the inputs of every input group but the main one are marked lv2:isSideChain;
//  - parameters with scale points carry integer indices (rdfs:range atom:Int), and each scale
//    point's rdf:value is the value that selects it (min..max, not 0..1);
//  - lv2:portProperty is dropped from parameters (it belongs to ports);
//  - the plugin is a doap:Project (the domain of doap:maintainer), without an empty foaf:mbox;
//  - the program property the generated preset uses is defined;
//  - the UI lists ui:noUserResize and opts:interface only where they belong.
// The URI, the parameters, the ports and their symbols and indices stay as written.
// Usage: FixLv2Ttl <bundle directory>. Running it twice changes nothing more.
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using Lines = std::vector<std::string>;

bool readLines (const std::string& path, Lines& lines)
{
    std::ifstream in (path);
    if (! in)
        return false;
    for (std::string line; std::getline (in, line);)
        lines.push_back (line);
    return true;
}

bool writeLines (const std::string& path, const Lines& lines)
{
    std::ofstream out (path, std::ios::trunc);
    for (const auto& line : lines)
        out << line << '\n';
    return static_cast<bool> (out);
}

bool startsWith (const std::string& s, const std::string& prefix) { return s.rfind (prefix, 0) == 0; }
bool contains (const std::string& s, const std::string& part) { return s.find (part) != std::string::npos; }

std::string trimmed (const std::string& s)
{
    const auto first = s.find_first_not_of (" \t");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of (" \t");
    return s.substr (first, last - first + 1);
}

// The number after `key` on a line such as "\tlv2:maximum 3\t ;".
bool numberAfter (const std::string& line, const std::string& key, double& value)
{
    const auto at = line.find (key);
    if (at == std::string::npos)
        return false;
    std::istringstream in (line.substr (at + key.size()));
    in.imbue (std::locale::classic());
    return static_cast<bool> (in >> value);
}

std::string formatNumber (double v)
{
    if (std::abs (v - std::round (v)) < 1e-9)
        return std::to_string (static_cast<long long> (std::llround (v)));
    std::ostringstream out;
    out.imbue (std::locale::classic());
    out.precision (9);
    out << v;
    return out.str();
}

// One parameter's description, from its subject line to its closing " .".
void fixParameter (Lines& lines)
{
    double minimum = 0.0, maximum = 1.0;
    std::vector<size_t> values;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        numberAfter (lines[i], "lv2:minimum", minimum);
        numberAfter (lines[i], "lv2:maximum", maximum);
        if (startsWith (trimmed (lines[i]), "rdf:value "))
            values.push_back (i);
    }
    if (values.empty())
        return;

    for (auto& line : lines)
        if (contains (line, "rdfs:range atom:Float"))
            line = "\trdfs:range atom:Int ;";

    // The k-th of n points selects the k-th entry: min + k * (max - min) / (n - 1).
    const size_t n = values.size();
    for (size_t k = 0; k < n; ++k)
    {
        const double v = n > 1 ? minimum + (maximum - minimum) * (double) k / (double) (n - 1) : minimum;
        lines[values[k]] = "\t\trdf:value " + formatNumber (v) + " ;";
    }
}

// lv2:portProperty describes ports; on a parameter it is out of its domain.
void dropPortProperties (Lines& block)
{
    Lines kept;
    for (const auto& line : block)
        if (! startsWith (trimmed (line), "lv2:portProperty "))
            kept.push_back (line);
    block.swap (kept);
}

bool fixDsp (const std::string& path)
{
    Lines lines;
    if (! readLines (path, lines))
        return false;

    std::string mainInput;
    for (const auto& line : lines)
        if (startsWith (trimmed (line), "pg:mainInput "))
        {
            mainInput = trimmed (line).substr (std::string ("pg:mainInput ").size());
            mainInput = trimmed (mainInput.substr (0, mainInput.find (';')));
        }

    Lines out;
    out.reserve (lines.size() + 16);
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const std::string& line = lines[i];

        // A parameter's description runs from its subject line to the line ending in " .".
        if (i + 1 < lines.size() && startsWith (line, "plug:") && trimmed (lines[i + 1]) == "a lv2:Parameter ;")
        {
            size_t end = i;
            while (end + 1 < lines.size() && (trimmed (lines[end]).empty() || trimmed (lines[end]).back() != '.'))
                ++end;
            Lines block (lines.begin() + (std::ptrdiff_t) i, lines.begin() + (std::ptrdiff_t) end + 1);
            dropPortProperties (block);
            fixParameter (block);
            out.insert (out.end(), block.begin(), block.end());
            i = end;
            continue;
        }

        // Every input group but the main one is a sidechain of it.
        if (! mainInput.empty() && startsWith (line, "plug:input_group_") && trimmed (line) != mainInput
            && i + 1 < lines.size() && trimmed (lines[i + 1]) == "a pg:InputGroup ;")
        {
            out.push_back (line);
            out.push_back (lines[i + 1]);
            if (i + 2 >= lines.size() || ! contains (lines[i + 2], "pg:sideChainOf"))
                out.push_back ("\tpg:sideChainOf " + mainInput + " ;");
            ++i;
            continue;
        }

        // Audio inputs of those groups.
        if (startsWith (trimmed (line), "pg:group plug:input_group_") && ! mainInput.empty()
            && ! contains (line, mainInput + " "))
        {
            out.push_back (line);
            if (i + 1 >= lines.size() || ! contains (lines[i + 1], "lv2:isSideChain"))
                out.push_back ("\t\tlv2:portProperty lv2:isSideChain ;");
            continue;
        }

        if (trimmed (line) == "a lv2:Plugin ;")
        {
            out.push_back ("\ta lv2:Plugin , doap:Project ;");
            continue;
        }
        if (trimmed (line) == "foaf:mbox <> ;")
            continue;

        out.push_back (line);
    }
    return writeLines (path, out);
}

bool fixManifest (const std::string& path)
{
    Lines lines;
    if (! readLines (path, lines))
        return false;

    // The preset's state names the plugin's program property; define it once.
    std::string programUri;
    bool defined = false;
    for (const auto& line : lines)
    {
        const auto at = line.find ("state:state [ <");
        if (at != std::string::npos)
        {
            const auto from = at + std::string ("state:state [ <").size();
            programUri = line.substr (from, line.find ('>', from) - from);
        }
        if (! programUri.empty() && startsWith (line, "<" + programUri + ">"))
            defined = true;
    }
    if (programUri.empty() || defined)
        return true;

    lines.push_back ("<" + programUri + ">");
    lines.push_back ("\ta <http://www.w3.org/1999/02/22-rdf-syntax-ns#Property> ;");
    lines.push_back ("\trdfs:label \"Program\" ;");
    lines.push_back ("\trdfs:comment \"Index of the program the preset selects.\" .");
    lines.push_back ("");
    return writeLines (path, lines);
}

bool fixUi (const std::string& path)
{
    Lines lines;
    if (! readLines (path, lines))
        return true; // a plug-in without an editor has no ui.ttl

    // ui:noUserResize is a feature, not extension data; opts:interface is extension data, not a feature.
    Lines out;
    std::string list;
    for (const auto& line : lines)
    {
        const std::string t = trimmed (line);
        if (startsWith (t, "lv2:"))
            list = t;
        if ((startsWith (list, "lv2:extensionData") && t == "ui:noUserResize ,")
            || (startsWith (list, "lv2:optionalFeature") && t == "opts:interface ,"))
            continue;
        out.push_back (line);
    }
    return writeLines (path, out);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: FixLv2Ttl <bundle directory>\n";
        return 2;
    }
    const std::string bundle = argv[1];
    if (! fixDsp (bundle + "/dsp.ttl") || ! fixManifest (bundle + "/manifest.ttl") || ! fixUi (bundle + "/ui.ttl"))
    {
        std::cerr << "FixLv2Ttl: cannot read or write the Turtle files in " << bundle << "\n";
        return 1;
    }
    return 0;
}
