#include "cli/command_line.h"

#include "run/console.h"
#include "text/numbers.h"

namespace {

enum class Reading { Text, TagText, LenientInt, LenientFloat, StrictInt, Float, Flag };

struct OptionWord {
    const char* word;
    Reading reading;
    std::string Settings::*text = nullptr;
    int Settings::*integer = nullptr;
    float Settings::*real = nullptr;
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

// In the order in which a word is tested against them.
const OptionWord kOptions[] = {
    text_option("input=", &Settings::v_input),
    text_option("output=", &Settings::v_output),
    text_option("start=", &Settings::vstart),
    text_option("end=", &Settings::vend),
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
    text_option("reference=", &Settings::v_reference),
    text_option("bed=", &Settings::v_bed),
    text_option("pop=", &Settings::v_pop),
    float_option("QD=", &Settings::v_qd, Reading::Float),
    float_option("FS=", &Settings::v_fs, Reading::Float),
    float_option("SOR=", &Settings::v_sor, Reading::Float),
    float_option("MQ=", &Settings::v_mq, Reading::Float),
    float_option("RPRS_min=", &Settings::v_rprs_min, Reading::Float),
    float_option("MQR_min=", &Settings::v_mqr_min, Reading::Float),
    float_option("MQR_max=", &Settings::v_mqr_max, Reading::Float),
    float_option("RPRS_max=", &Settings::v_rprs_max, Reading::Float),
    int_option("--quiet", &Settings::v_quiet, Reading::Flag),
    int_option("--info", &Settings::keep_info, Reading::Flag),
};

// A strict integer that cannot be read gets the setting's default (for
// threads=, the default of this machine, not an earlier word's value).
int strict_fallback(int Settings::*integer) { return Settings{}.*integer; }

// Thresholds that the float reading rejects keep their value, with a warning.
void set_threshold(const OptionWord& option, Settings& settings, const std::string& value, Console& console) {
    if (std::optional<float> read = read_float(value)) {
        settings.*option.real = *read;
        return;
    }
    std::string name(option.word);
    name.pop_back();  // the "="
    console.warn("The value of " + name + " could not be read (" + value + "); " + name + " stays " +
                 format_float(settings.*option.real));
}

void apply(const OptionWord& option, const std::string& value, Settings& settings, Console& console) {
    switch (option.reading) {
        case Reading::Text:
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
            set_threshold(option, settings, value, console);
            break;
        case Reading::Flag:
            settings.*option.integer = 1;
            break;
    }
    if (option.real == &Settings::delta && settings.delta > 0.4f) {
        settings.delta = 0.4f;
        console.warn("Delta was reduced to the maximum allowed: 0.40");
    }
}

}  // namespace

Settings read_command_line(const std::vector<std::string>& words, Console& console) {
    Settings settings;
    for (const std::string& word : words) {
        for (const OptionWord& option : kOptions) {
            if (word.find(option.word) == std::string::npos) continue;
            apply(option, word.substr(std::string(option.word).size()), settings, console);
            break;
        }
    }
    return settings;
}
