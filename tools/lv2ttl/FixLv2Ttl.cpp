// Corrects the Turtle files JUCE 7.0.5 writes into an LV2 bundle, after its own helper has run:
//  - the inputs of every input group but the main one are marked lv2:isSideChain and named after
//    their group ("Sidechain L", "Sidechain R"), since hosts show a port's own name;
//  - an input that accepts only time:Position follows the last port: hosts send the transport to
//    it without a MIDI connection, and the plug-in's entry point merges it into JUCE's input;
//  - parameters with scale points carry integer indices (rdfs:range atom:Int), and each scale
//    point's rdf:value is the value that selects it (min..max, not 0..1);
//  - lv2:portProperty is dropped from parameters (it belongs to ports);
//  - the plugin is a doap:Project (the domain of doap:maintainer), without an empty foaf:mbox;
//  - presets without a name are left out (the generated one selects the only, unnamed program);
//    the program property a remaining preset uses is defined;
//  - the UI lists ui:noUserResize and opts:interface only where they belong.
// The URI, the parameters, the ports and their symbols and indices stay as written.
// Each correction needs the text JUCE writes today: where that is missing, nothing is written and
// the tool fails naming what it did not find, so that a changed JUCE cannot ship uncorrected files.
// Files are replaced through a temporary file in the bundle, never truncated in place.
// Usage: FixLv2Ttl <bundle directory>. Running it twice changes nothing more.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using Lines = std::vector<std::string>;

constexpr const char* positionSymbol = "position";

// What could not be corrected, one line each.
struct Problems
{
    std::vector<std::string> list;
    std::string file;

    // A problem met more than once (one per port of a group, say) is told once.
    void add (const std::string& what)
    {
        const auto line = file + ": " + what;
        if (std::find (list.begin(), list.end(), line) == list.end())
            list.push_back (line);
    }
};

bool readLines (const std::string& path, Lines& lines)
{
    std::ifstream in (path);
    if (! in)
        return false;
    for (std::string line; std::getline (in, line);)
        lines.push_back (line);
    return ! in.bad();
}

// Writes a sibling file and renames it over the target, so a failed write leaves the old file.
bool replaceFile (const std::string& path, const Lines& lines)
{
    const std::string temporary = path + ".fixing";
    {
        std::ofstream out (temporary, std::ios::trunc);
        for (const auto& line : lines)
            out << line << '\n';
        out.flush();
        if (! out)
        {
            std::remove (temporary.c_str());
            return false;
        }
    }
    if (std::rename (temporary.c_str(), path.c_str()) != 0)
    {
        std::remove (temporary.c_str());
        return false;
    }
    return true;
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

// The text between the first pair of double quotes, e.g. the name in `lv2:name "Sidechain" ;`.
bool quoted (const std::string& line, std::string& text)
{
    const auto open = line.find ('"');
    const auto close = open == std::string::npos ? open : line.find ('"', open + 1);
    if (close == std::string::npos)
        return false;
    text = line.substr (open + 1, close - open - 1);
    return true;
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
void fixParameter (Lines& lines, Problems& problems)
{
    double minimum = 0.0, maximum = 1.0;
    bool hasMinimum = false, hasMaximum = false;
    std::vector<size_t> values;
    size_t ranges = 0;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        hasMinimum = numberAfter (lines[i], "lv2:minimum", minimum) || hasMinimum;
        hasMaximum = numberAfter (lines[i], "lv2:maximum", maximum) || hasMaximum;
        if (startsWith (trimmed (lines[i]), "rdf:value "))
            values.push_back (i);
        if (contains (lines[i], "rdfs:range atom:Float") || contains (lines[i], "rdfs:range atom:Int"))
            ++ranges;
    }
    if (values.empty())
        return;
    if (! hasMinimum || ! hasMaximum || ranges != 1)
    {
        problems.add ("parameter " + lines.front() + " has scale points but no lv2:minimum, lv2:maximum or "
                      "'rdfs:range atom:Float'");
        return;
    }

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

// The index after "lv2:index" in the port block that has `symbol`, or -1.
long portIndexOf (const Lines& lines, const std::string& symbol, size_t& blockEnd)
{
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (trimmed (lines[i]) != "lv2:symbol \"" + symbol + "\" ;")
            continue;
        size_t from = i;
        while (from > 0 && ! contains (lines[from], "["))
            --from;
        blockEnd = i;
        while (blockEnd < lines.size() && ! startsWith (trimmed (lines[blockEnd]), "]"))
            ++blockEnd;
        for (size_t j = from; j < blockEnd; ++j)
        {
            double index = -1.0;
            if (numberAfter (lines[j], "lv2:index", index))
                return (long) index;
        }
        return -1;
    }
    return -1;
}

// The position input follows the last port JUCE writes ("enabled"), whose block closes the list.
void addPositionPort (Lines& lines, Problems& problems)
{
    size_t end = 0;
    if (portIndexOf (lines, positionSymbol, end) >= 0)
        return;
    const long last = portIndexOf (lines, "enabled", end);
    if (last < 0 || end >= lines.size() || trimmed (lines[end]) != "] ;")
    {
        problems.add ("no port 'enabled' with an lv2:index closing the port list with '] ;'");
        return;
    }
    lines.erase (lines.begin() + (std::ptrdiff_t) end);
    const Lines port {
        "\t] , [",
        "\t\ta lv2:InputPort , atom:AtomPort ;",
        "\t\tatom:bufferType atom:Sequence ;",
        "\t\tatom:supports time:Position ;",
        "\t\tlv2:index " + std::to_string (last + 1) + " ;",
        "\t\tlv2:symbol \"" + std::string (positionSymbol) + "\" ;",
        "\t\tlv2:name \"Transport\" ;",
        "\t\tlv2:portProperty lv2:connectionOptional ;",
        "\t] ;",
    };
    lines.insert (lines.begin() + (std::ptrdiff_t) end, port.begin(), port.end());
}

Lines fixDsp (const Lines& lines, Problems& problems)
{
    std::string mainInput;
    for (const auto& line : lines)
        if (startsWith (trimmed (line), "pg:mainInput "))
        {
            mainInput = trimmed (line).substr (std::string ("pg:mainInput ").size());
            mainInput = trimmed (mainInput.substr (0, mainInput.find (';')));
        }
    if (mainInput.empty())
    {
        problems.add ("no 'pg:mainInput' line");
        return lines;
    }

    // The names of the input groups, by their subject ("plug:input_group_2").
    std::vector<std::pair<std::string, std::string>> groupNames;
    for (size_t i = 0; i + 2 < lines.size(); ++i)
        if (startsWith (lines[i], "plug:input_group_") && trimmed (lines[i + 1]) == "a pg:InputGroup ;")
            for (size_t j = i + 2; j < lines.size() && ! trimmed (lines[j]).empty(); ++j)
            {
                std::string name;
                if (startsWith (trimmed (lines[j]), "lv2:name ") && quoted (lines[j], name))
                    groupNames.emplace_back (trimmed (lines[i]), name);
            }

    // Audio inputs of a group: the port's name comes before its group, its number within the group.
    struct SidechainPort { size_t nameLine; std::string group; };
    std::vector<SidechainPort> sidechainPorts;
    size_t sidechainGroups = 0, parameters = 0;

    Lines out;
    out.reserve (lines.size() + 16);
    bool plugin = false;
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
            fixParameter (block, problems);
            out.insert (out.end(), block.begin(), block.end());
            ++parameters;
            i = end;
            continue;
        }

        // Every input group but the main one is a sidechain of it.
        if (startsWith (line, "plug:input_group_") && trimmed (line) != mainInput
            && i + 1 < lines.size() && trimmed (lines[i + 1]) == "a pg:InputGroup ;")
        {
            out.push_back (line);
            out.push_back (lines[i + 1]);
            if (i + 2 >= lines.size() || ! contains (lines[i + 2], "pg:sideChainOf"))
                out.push_back ("\tpg:sideChainOf " + mainInput + " ;");
            ++sidechainGroups;
            ++i;
            continue;
        }

        // Audio inputs of those groups.
        if (startsWith (trimmed (line), "pg:group plug:input_group_") && ! contains (line, mainInput + " "))
        {
            if (out.empty() || ! startsWith (trimmed (out.back()), "lv2:name \""))
            {
                problems.add ("the sidechain input '" + trimmed (line) + "' has no lv2:name line before its group");
                return lines;
            }
            const auto group = trimmed (line).substr (std::string ("pg:group ").size());
            sidechainPorts.push_back ({ out.size() - 1, trimmed (group.substr (0, group.find (';'))) });
            out.push_back (line);
            if (i + 1 >= lines.size() || ! contains (lines[i + 1], "lv2:isSideChain"))
                out.push_back ("\t\tlv2:portProperty lv2:isSideChain ;");
            continue;
        }

        if (trimmed (line) == "a lv2:Plugin ;" || trimmed (line) == "a lv2:Plugin , doap:Project ;")
        {
            out.push_back ("\ta lv2:Plugin , doap:Project ;");
            plugin = true;
            continue;
        }
        if (trimmed (line) == "foaf:mbox <> ;")
            continue;

        out.push_back (line);
    }

    if (sidechainGroups == 0)
        problems.add ("no input group besides " + mainInput + " ('plug:input_group_N' then 'a pg:InputGroup ;')");
    if (sidechainPorts.empty())
        problems.add ("no audio input in a sidechain group ('pg:group plug:input_group_N ;')");
    if (! plugin)
        problems.add ("no 'a lv2:Plugin ;' line");
    if (parameters == 0)
        problems.add ("no parameter ('plug:ID' then 'a lv2:Parameter ;')");

    // A stereo group names its ports L and R, others count them.
    for (const auto& port : sidechainPorts)
    {
        std::string name;
        for (const auto& [subject, groupName] : groupNames)
            if (subject == port.group)
                name = groupName;
        if (name.empty())
        {
            problems.add ("the input group " + port.group + " has no lv2:name");
            continue;
        }
        size_t number = 0, count = 0;
        for (const auto& other : sidechainPorts)
            if (other.group == port.group)
            {
                number += other.nameLine < port.nameLine ? 1 : 0;
                ++count;
            }
        const std::string channel = count == 2 ? (number == 0 ? "L" : "R") : std::to_string (number + 1);
        out[port.nameLine] = "\t\tlv2:name \"" + name + (count > 1 ? " " + channel : "") + "\" ;";
    }

    addPositionPort (out, problems);
    return out;
}

// The block of one subject, from its line "<uri>" to the line ending in " .".
size_t blockEnd (const Lines& lines, size_t from)
{
    size_t end = from;
    while (end + 1 < lines.size() && (trimmed (lines[end]).empty() || trimmed (lines[end]).back() != '.'))
        ++end;
    return end;
}

Lines fixManifest (const Lines& lines, Problems& problems)
{
    Lines out;
    bool plugin = false;
    std::string programUri;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const bool preset = i + 1 < lines.size() && startsWith (lines[i], "<") && trimmed (lines[i + 1]) == "a pset:Preset ;";
        if (i + 1 < lines.size() && startsWith (lines[i], "<") && trimmed (lines[i + 1]) == "a lv2:Plugin ;")
            plugin = true;
        if (! preset)
        {
            out.push_back (lines[i]);
            continue;
        }

        const size_t start = i, end = blockEnd (lines, i);
        std::string label, state;
        bool labelled = false;
        for (size_t j = i; j <= end; ++j)
        {
            if (startsWith (trimmed (lines[j]), "rdfs:label "))
                labelled = quoted (lines[j], label);
            if (contains (lines[j], "state:state [ <"))
                state = lines[j];
        }
        if (! labelled)
        {
            problems.add ("the preset " + lines[i] + " has no 'rdfs:label \"…\"' line");
            return lines;
        }
        i = end;
        if (label.empty())
        {
            // Its blank separator line goes with it.
            if (i + 1 < lines.size() && trimmed (lines[i + 1]).empty())
                ++i;
            continue;
        }
        out.insert (out.end(), lines.begin() + (std::ptrdiff_t) start, lines.begin() + (std::ptrdiff_t) end + 1);
        const auto at = state.find ("state:state [ <");
        if (at != std::string::npos)
        {
            const auto from = at + std::string ("state:state [ <").size();
            programUri = state.substr (from, state.find ('>', from) - from);
        }
    }
    if (! plugin)
        problems.add ("no plug-in ('<uri>' then 'a lv2:Plugin ;')");

    // The preset's state names the plugin's program property; define it once.
    if (programUri.empty())
        return out;
    for (const auto& line : out)
        if (startsWith (line, "<" + programUri + ">"))
            return out;
    out.push_back ("<" + programUri + ">");
    out.push_back ("\ta <http://www.w3.org/1999/02/22-rdf-syntax-ns#Property> ;");
    out.push_back ("\trdfs:label \"Program\" ;");
    out.push_back ("\trdfs:comment \"Index of the program the preset selects.\" .");
    out.push_back ("");
    return out;
}

Lines fixUi (const Lines& lines, Problems& problems)
{
    // ui:noUserResize is a feature, not extension data; opts:interface is extension data, not a feature.
    Lines out;
    std::string list;
    bool extensionData = false, optionalFeature = false;
    for (const auto& line : lines)
    {
        const std::string t = trimmed (line);
        if (startsWith (t, "lv2:"))
            list = t;
        extensionData = extensionData || t == "lv2:extensionData";
        optionalFeature = optionalFeature || t == "lv2:optionalFeature";
        const bool misplaced = (list == "lv2:extensionData" && contains (t, "ui:noUserResize"))
                            || (list == "lv2:optionalFeature" && contains (t, "opts:interface"));
        if (misplaced && t != "ui:noUserResize ," && t != "opts:interface ,")
            problems.add ("cannot take '" + t + "' out of its list (expected 'ui:noUserResize ,' or 'opts:interface ,')");
        if (misplaced)
            continue;
        out.push_back (line);
    }
    if (! extensionData || ! optionalFeature)
        problems.add ("no 'lv2:extensionData' or 'lv2:optionalFeature' list");
    return out;
}

struct TurtleFile
{
    std::string name;
    Lines (*fix) (const Lines&, Problems&);
    bool optional;   // a plug-in without an editor has no ui.ttl
    Lines lines;
    bool present = false;
};
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: FixLv2Ttl <bundle directory>\n";
        return 2;
    }
    const std::string bundle = argv[1];
    TurtleFile files[] { { "dsp.ttl", fixDsp, false, {} }, { "manifest.ttl", fixManifest, false, {} }, { "ui.ttl", fixUi, true, {} } };

    // Everything is checked before anything is written: a failure leaves the bundle as JUCE wrote it.
    Problems problems;
    for (auto& file : files)
    {
        const std::string path = bundle + "/" + file.name;
        problems.file = path;
        Lines lines;
        file.present = readLines (path, lines);
        if (! file.present)
        {
            if (! file.optional)
                problems.add ("cannot be read");
            continue;
        }
        file.lines = file.fix (lines, problems);
    }
    if (! problems.list.empty())
    {
        for (const auto& problem : problems.list)
            std::cerr << "FixLv2Ttl: error: " << problem << "\n";
        std::cerr << "FixLv2Ttl: the Turtle files are not as JUCE 7.0.5 writes them; nothing was corrected\n";
        return 1;
    }
    for (const auto& file : files)
        if (file.present && ! replaceFile (bundle + "/" + file.name, file.lines))
        {
            std::cerr << "FixLv2Ttl: error: cannot write " << bundle << "/" << file.name << "\n";
            return 1;
        }
    return 0;
}
