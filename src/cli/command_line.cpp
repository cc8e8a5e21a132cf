#include "cli/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "io/region_window.h"
#include "run/console.h"
#include "text/numbers.h"

namespace {

// Path is text that names a file: the manual page and the shell completion
// offer file names for it.
enum class Reading { Text, Path, TagText, Bound, LenientInt, LenientFloat, StrictInt, Float, Region, Flag, Choice };

struct OptionWord {
    const char* word;
    Reading reading;
    std::string Settings::*text = nullptr;
    int Settings::*integer = nullptr;
    float Settings::*real = nullptr;
    const char* const* choices = nullptr;  // Reading::Choice: the values it takes, ending with nullptr
};

OptionWord text_option(const char* word, std::string Settings::*text, Reading reading = Reading::Text) {
    return {word, reading, text, nullptr, nullptr};
}
OptionWord int_option(const char* word, int Settings::*integer, Reading reading) {
    return {word, reading, nullptr, integer, nullptr};
}
OptionWord float_option(const char* word, float Settings::*real, Reading reading) {
    return {word, reading, nullptr, nullptr, real};
}
OptionWord choice_option(const char* word, std::string Settings::*text, const char* const* choices) {
    return {word, Reading::Choice, text, nullptr, nullptr, choices};
}

const char* const kDepthValues[] = {"dp", "ad", nullptr};
const char* const kHaploidValues[] = {"skip", "count", nullptr};
const char* const kUnphasedValues[] = {"reference", "homozygous", nullptr};

// In the order in which a word is tested against them.
const OptionWord kOptions[] = {
    text_option("input=", &Settings::v_input, Reading::Path),
    text_option("output=", &Settings::v_output, Reading::Path),
    text_option("start=", &Settings::vstart, Reading::Bound),
    text_option("end=", &Settings::vend, Reading::Bound),
    text_option("tag=", &Settings::tag, Reading::TagText),
    int_option("mincov=", &Settings::min_cov, Reading::LenientInt),
    float_option("minprop=", &Settings::min_proportion, Reading::LenientFloat),
    float_option("maxmiss=", &Settings::max_missing_per_variant, Reading::LenientFloat),
    int_option("buffer=", &Settings::buffer, Reading::StrictInt),
    int_option("threads=", &Settings::v_threads, Reading::StrictInt),
    float_option("gl=", &Settings::v_gl, Reading::LenientFloat),
    text_option("chr=", &Settings::v_chr),
    float_option("delta=", &Settings::delta, Reading::LenientFloat),
    int_option("alpha=", &Settings::alpha, Reading::StrictInt),
    text_option("reference=", &Settings::v_reference, Reading::Path),
    text_option("bed=", &Settings::v_bed, Reading::Path),
    text_option("pop=", &Settings::v_pop, Reading::Path),
    float_option("QD=", &Settings::v_qd, Reading::Float),
    float_option("FS=", &Settings::v_fs, Reading::Float),
    float_option("SOR=", &Settings::v_sor, Reading::Float),
    float_option("MQ=", &Settings::v_mq, Reading::Float),
    float_option("RPRS_min=", &Settings::v_rprs_min, Reading::Float),
    float_option("MQR_min=", &Settings::v_mqr_min, Reading::Float),
    float_option("MQR_max=", &Settings::v_mqr_max, Reading::Float),
    float_option("RPRS_max=", &Settings::v_rprs_max, Reading::Float),
    text_option("region=", &Settings::v_chr, Reading::Region),
    int_option("--quiet", &Settings::v_quiet, Reading::Flag),
    int_option("--info", &Settings::keep_info, Reading::Flag),
    text_option("steps=", &Settings::steps),
    int_option("--no-version", &Settings::no_version, Reading::Flag),
    text_option("log=", &Settings::log_file, Reading::Path),
    text_option("rejected=", &Settings::rejected_file, Reading::Path),
    text_option("monomorphic=", &Settings::monomorphic_file, Reading::Path),
    text_option("markers=", &Settings::markers_file, Reading::Path),
    choice_option("depth=", &Settings::depth, kDepthValues),
    choice_option("haploid=", &Settings::haploid, kHaploidValues),
    choice_option("unphased=", &Settings::unphased, kUnphasedValues),
    text_option("report=", &Settings::v_report, Reading::Path),
};

// The option a word names, and where its value begins. An option word at
// the word's start (past any leading dashes: --output=x.vcf) counts first;
// otherwise the first option word of the order that the word contains.
const OptionWord* find_option(const std::string& word, size_t& value_at) {
    const size_t dashes = word.find_first_not_of('-');
    for (const OptionWord& option : kOptions) {
        const std::string_view name = option.word;
        const size_t at = name[0] == '-' ? 0 : dashes;
        if (at != std::string::npos && word.compare(at, name.size(), name) == 0) {
            value_at = at + name.size();
            return &option;
        }
    }
    for (const OptionWord& option : kOptions) {
        const size_t at = word.find(option.word);
        if (at == std::string::npos) continue;
        value_at = at + std::strlen(option.word);
        return &option;
    }
    return nullptr;
}

std::string shown(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Whether a whole number was read as itself: an integer too large for its
// setting is read as another value; a float in hexadecimal, or "nan" or
// "inf", is no threshold a person types on purpose ("nan" turns a test off).
bool fits(const std::string& value, NumberKind kind, const std::string& read) {
    if (kind == NumberKind::Integer) {
        int64_t number = 0;  // false past 64 bits
        return read_int64(value, number) && std::to_string(number) == read;
    }
    for (char c : value) {
        const char lower = static_cast<char>(c | 0x20);
        if (lower == 'x' || lower == 'n' || lower == 'i') return false;
    }
    return true;
}

// A number option whose value is not wholly a number is read all the same,
// with a note of what it was read as: a typo must not switch a check off
// unseen.
void note_partial_number(const OptionWord& option, const std::string& value, const Settings& settings,
                         Console& console) {
    NumberKind kind = NumberKind::Integer;
    std::string read;
    switch (option.reading) {
        case Reading::Bound:
            read = std::to_string(RegionWindow::bound_from_text(value));
            break;
        case Reading::LenientInt:
        case Reading::StrictInt:
            read = std::to_string(settings.*option.integer);
            break;
        case Reading::LenientFloat:
            kind = NumberKind::Decimal;
            read = shown(settings.*option.real);
            break;
        case Reading::Float:
            kind = NumberKind::Float;
            read = shown(settings.*option.real);
            break;
        default:
            return;
    }
    if (is_whole_number(value, kind) && fits(value, kind, read)) return;
    std::string name(option.word);
    console.warn(name + value + ": read as " + read);
}

// region=chr:start-end (or chr, or chr:start-, with digits grouped by
// commas or not): chr=, start= and end= at once. A name whose last ":" is
// not followed by positions is a chromosome name as a whole, with a warning
// (region=20:1-4Mb would otherwise find nothing, unseen).
void read_region(const std::string& value, Settings& settings, Console& console) {
    settings.v_chr = value;
    settings.vstart = "0";
    settings.vend = "0";
    const size_t colon = value.rfind(':');
    if (colon == std::string::npos) return;
    auto whole_name = [&] {
        console.warn("region=" + value + ": read as the chromosome " + value +
                     " (chr:start-end takes positions in digits, grouped by commas or not)");
    };
    if (colon + 1 == value.size()) return whole_name();
    std::string positions[2];
    int part = 0;
    for (size_t i = colon + 1; i < value.size(); ++i) {
        const char c = value[i];
        if (c >= '0' && c <= '9') positions[part] += c;
        else if (c == '-' && part == 0) part = 1;
        else if (c != ',') return whole_name();
    }
    settings.v_chr = value.substr(0, colon);
    if (!positions[0].empty()) settings.vstart = positions[0];
    if (!positions[1].empty()) settings.vend = positions[1];
    // A position past 64 bits is read as 0, which opens its side: said, as for start= and end=.
    const std::string start = std::to_string(RegionWindow::bound_from_text(settings.vstart));
    const std::string end = std::to_string(RegionWindow::bound_from_text(settings.vend));
    if (!fits(settings.vstart, NumberKind::Integer, start) || !fits(settings.vend, NumberKind::Integer, end))
        console.warn("region=" + value + ": read as " + settings.v_chr + ":" + start + "-" + end);
}

// Thresholds that the float reading rejects keep their value, with a warning.
bool set_threshold(const OptionWord& option, Settings& settings, const std::string& value, Console& console) {
    if (std::optional<float> read = read_float(value)) {
        settings.*option.real = *read;
        return true;
    }
    std::string name(option.word);
    name.pop_back();  // the "="
    console.warn("The value of " + name + " could not be read (" + value + "); " + name + " stays " +
                 format_float(settings.*option.real));
    return false;
}

// One of the option's values, in any case (depth=AD is depth=ad); any other
// value keeps the setting as it is, with a warning naming the values.
void set_choice(const OptionWord& option, Settings& settings, const std::string& value, Console& console) {
    std::string lower = value;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    std::string values;
    for (const char* const* choice = option.choices; *choice; ++choice) {
        if (lower == *choice) {
            settings.*option.text = *choice;
            return;
        }
        if (!values.empty()) values += choice[1] ? ", " : " or ";
        values += *choice;
    }
    std::string name(option.word);
    name.pop_back();  // the "="
    console.warn(option.word + value + " is not a value of " + name + " (" + values + "); " + name + " stays " +
                 settings.*option.text);
}

// A strict integer that cannot be read gets the setting's default (for
// threads=, the default of this machine, not an earlier word's value).
int strict_fallback(int Settings::*integer) { return Settings{}.*integer; }

void apply(const OptionWord& option, const std::string& value, Settings& settings, Console& console) {
    switch (option.reading) {
        case Reading::Text:
        case Reading::Path:
        case Reading::Bound:
            settings.*option.text = value;
            break;
        case Reading::TagText:
            settings.*option.text = value.empty() ? "PASS" : value;
            break;
        case Reading::LenientInt:
            settings.*option.integer = read_lenient_int(value);
            break;
        case Reading::LenientFloat:
            settings.*option.real = read_lenient_float(value);
            break;
        case Reading::StrictInt:
            settings.*option.integer = read_strict_int(value).value_or(strict_fallback(option.integer));
            break;
        case Reading::Float:
            if (!set_threshold(option, settings, value, console)) return;
            break;
        case Reading::Region:
            read_region(value, settings, console);
            break;
        case Reading::Flag:
            settings.*option.integer = 1;
            break;
        case Reading::Choice:
            set_choice(option, settings, value, console);
            return;
    }
    note_partial_number(option, value, settings, console);
    if (option.real == &Settings::delta && settings.delta > 0.4f) {
        settings.delta = 0.4f;
        console.warn("Delta was reduced to the maximum allowed: 0.40");
    }
}

bool reads(const Command& command, const char* word) {
    for (const char* option : command.options)
        if (std::strcmp(option, word) == 0) return true;
    return false;
}

}  // namespace

std::vector<OptionValues> option_values() {
    std::vector<OptionValues> options;
    for (const OptionWord& option : kOptions) {
        if (option.reading == Reading::Path) options.push_back({option.word, true, {}});
        if (option.reading != Reading::Choice) continue;
        options.push_back({option.word, false, {}});
        for (const char* const* choice = option.choices; *choice; ++choice) options.back().choices.push_back(*choice);
    }
    return options;
}

Settings read_command_line(const std::vector<std::string>& words, const Command* command, Console& console) {
    Settings settings;
    settings.command_line = words;
    // The environment may bound the conversions' genotype table (megabytes).
    if (const char* megabytes = std::getenv("ALLEQ_TABLE_MEMORY"); megabytes && *megabytes) {
        const std::string_view text(megabytes);
        int64_t value = 0;  // megabytes: at most 2^43, so that the bytes fit 64 bits
        if (text.find_first_not_of("0123456789") == std::string_view::npos && read_int64(text, value) &&
            value <= (int64_t{1} << 43))
            settings.table_memory = static_cast<uint64_t>(value) << 20;
        else  // a typo must not change the spill unseen
            settings.table_memory_warning = std::string("ALLEQ_TABLE_MEMORY=") + megabytes +
                                            " is not a whole number of megabytes up to 8796093022208 (2^43);"
                                            " the default is used";
    }
    for (const std::string& word : words) {
        size_t value_at = 0;
        const OptionWord* option = find_option(word, value_at);
        if (command && (!option || !reads(*command, option->word))) {
            console.warn(word + " is not an option of " + command->word + "; ignored");
            continue;
        }
        if (option) apply(*option, word.substr(value_at), settings, console);
    }
    // A window that ends before it starts holds nothing.
    const int64_t start = RegionWindow::bound_from_text(settings.vstart);
    const int64_t end = RegionWindow::bound_from_text(settings.vend);
    if (start > 0 && end > 0 && start > end)
        console.warn("start=" + std::to_string(start) + " is above end=" + std::to_string(end) +
                     ": the window holds no position");
    return settings;
}

std::vector<std::string> provenance_lines(const std::string& command_word, const std::vector<std::string>& words,
                                          std::time_t now) {
    // As the field's tools write it: the command and its words, then the
    // local date and time; a byte that would break the header line is a space.
    std::string given = command_word;
    for (const std::string& word : words) given += " " + word;
    for (char& c : given)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    char date[128] = "";
    std::tm local {};
    // A time zone name too long for the date leaves it out.
    if (localtime_r(&now, &local) && std::strftime(date, sizeof date, "%a %b %e %H:%M:%S %Z %Y", &local) == 0 &&
        std::strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y", &local) == 0)
        date[0] = '\0';
    const std::string prefix = std::string("##") + Program_name + "_" + command_word;
    return {prefix + "Version=" + Program_version, prefix + "Command=" + given + "; Date=" + date};
}
