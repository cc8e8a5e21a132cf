/*
 * Builds the roff manual page and the bash completion script from the command table and the option
 * table, so both follow the commands as they are. manual_page writes fixed sections around one
 * section per command family, and command_section fills each command's part from its help lines,
 * its option list and an example run through read_command_line and the command's own output list.
 * roff_text escapes every piece of free text that goes into the page. bash_completion turns each
 * command's words, its option words, and the file-name and fixed-value options from option_values
 * into one shell function. Nothing is shared between calls but constant tables.
 */
#include "cli/manual.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/command_table.h"
#include "run/console.h"

namespace {

// threads= defaults to half the hardware threads of the machine that runs
// alleq; the help lines are made with this stand-in, which the page words.
constexpr int kThreadsStandIn = -1234567;
// command_section sets threads= to kThreadsStandIn and replaces that number's decimal text in
// every description with these words, so the page shows no thread count of the machine that builds
// it.
const char* const kThreadsInWords = "half the hardware threads";

// One example per command, from the README; the files it writes are worked
// out from the command's own output list.
const struct {
    // The command word an example belongs to; command_section matches it against Command::word.
    const char* command;
    // The words after the command word, split on whitespace by split_words, so a value in them
    // cannot hold a space.
    const char* options;
} kExamples[] = {
    {"checkpl", "input=calls.ad.vcf gl=0.95"},
    {"checkad", "input=calls.vcf alpha=10 delta=0.25"},
    {"statistics", "input=calls.vcf threads=2"},
    {"hfilter", "input=calls.vcf QD=2.5 FS=55"},
    {"evidence", "input=calls.vcf reference=known.vcf mincov=10"},
    {"filter", "input=calls.evid.vcf tag=PASS,PASS_Evidence"},
    {"fasta", "input=phased.vcf reference=reference.fa chr=chr1 start=1 end=600"},
    {"transcript", "input=phased.vcf reference=reference.fa bed=segments.bed output=phased.segments.fas"},
    {"haploview", "input=calls.vcf output=study.ped"},
    {"arlequin", "input=calls.vcf pop=populations.txt"},
    {"genepop", "input=calls.vcf pop=populations.txt"},
    {"clean", "input=calls.vcf"},
};

// Splits on runs of whitespace with no quoting, so "a  b" gives the two words "a" and "b".
std::vector<std::string> split_words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Replaces every occurrence of `from`, resuming the search after the inserted text so that a `to`
// holding `from` is not replaced again: replaced("aa", "a", "ab") finds 0, gives "aba", searches
// from 2, gives "abab", then stops.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The escaped text in bold, switching back to roman afterwards.
std::string bold(std::string_view text) { return "\\fB" + roff_text(text) + "\\fR"; }

// The option word a help line names ("alpha" is alpha=, "--quiet" itself),
// or "" when it names none.
std::string option_word(const Command& command, const std::string& name) {
    // A help line names a flag as it is ("--quiet") and a valued option without its "=" ("alpha"),
    // so both forms are tried; the pointer returned comes from the command's own option list.
    for (const char* word : command.options)
        if (word == name || word == name + "=") return word;
    return "";
}

// Writes one command's .SS subsection: its summary, its help lines as tagged paragraphs, any
// option words the help does not list, the default output name, and its example with the files it
// writes.
void command_section(std::ostream& page, const Command& command) {
    // A fresh Settings, so the help lines show the defaults rather than the current run's values.
    Settings settings;
    settings.v_threads = kThreadsStandIn;
    page << ".SS " << roff_text(command.word) << "\n" << roff_text(command.summary) << ".\n";

    // The help screen's lines: an option word with its description; a line
    // without a name goes on with the line before, or stands for a gap when
    // it is empty; a name that is no option word (a group's label) is set in
    // italics.
    std::vector<std::string> shown;
    // Help lines are asked for with these settings, so their default values appear as the help
    // screen would show them.
    for (const HelpOption& option : command.help(settings)) {
        std::string description = replaced(option.description, std::to_string(kThreadsStandIn), kThreadsInWords);
        // The help screen's words for filter's tags name one of the tags the default keeps.
        if (std::string_view(command.word) == "filter" && option.name == "tag")
            description = "the FILTER values a kept line may hold, separated by commas (default: PASS, "
                          "PASS_Evidence, PASS_Reference, PASS_Reference_Evidence and MONO_ALT; an empty value "
                          "keeps PASS)";
        // A name wider than the help screen's column pushes its description
        // on by a space, which roff would take for an indent.
        description.erase(0, std::min(description.find_first_not_of(' '), description.size()));
        // An empty description still needs a line after .TP; the zero-width escape gives one that
        // prints nothing.
        const std::string text = description.empty() ? "\\&" : roff_text(description);
        // A nameless line either continues the previous entry after a line break, or, when empty,
        // is a vertical gap.
        if (option.name.empty()) {
            page << (description.empty() ? ".sp\n" : ".br\n" + text + "\n");
            continue;
        }
        // Only names that are option words are recorded, so the "Also reads" list below leaves out
        // exactly those.
        const std::string word = option_word(command, option.name);
        if (!word.empty()) shown.push_back(word);
        page << ".TP\n" << (word.empty() ? "\\fI" + roff_text(option.name) + "\\fR" : bold(word)) << "\n"
             << text << "\n";
    }
    // Each option the command reads but its help lines never name is listed once, joined by ", ".
    std::string others;
    for (const char* word : command.options) {
        bool listed = false;
        for (const std::string& seen : shown) listed = listed || seen == word;
        if (!listed) others += (others.empty() ? "" : ", ") + bold(word);
    }
    if (!others.empty()) page << ".PP\nAlso reads " << others << " (see \\fBOPTIONS\\fR).\n";

    // The same rule as default_output_name: the input name without its last extension, plus the
    // command's suffix.
    page << ".PP\nWithout " << bold("output=") << ", the output is named after the input: its name without the "
         << "last extension, followed by " << bold(command.output_suffix) << ".\n";

    // An example whose command word matches nothing is never shown; each match adds one indented,
    // unfilled command line.
    for (const auto& example : kExamples) {
        if (command.word != std::string(example.command)) continue;
        // The example is read with a Console of its own, apart from any console of the build.
        Console quiet;
        Settings run = read_command_line(split_words(example.options), &command, quiet);
        // Filled in as enter_command does, so command.outputs names the files a real run of the
        // example would write.
        if (run.v_output.empty()) run.v_output = default_output_name(command, run);
        std::string written;
        const std::vector<std::string> files = command.outputs(run, run.v_output);
        // Joins the names as "a, b and c": with three files, i = 0 adds nothing before, i = 1 adds
        // ", " and i = 2, the last, adds " and ".
        for (size_t i = 0; i < files.size(); ++i)
            written += (i == 0 ? "" : i + 1 == files.size() ? " and " : ", ") + bold(files[i]);
        page << ".PP\n.RS\n.nf\n"
             << roff_text(std::string("alleq ") + command.word + " " + example.options) << "\n.fi\n.RE\n"
             << ".PP\nWrites " << written << ".\n";
    }
}

// heading becomes the .SH title of the family's commands; what tags the family's list of command
// words in DESCRIPTION.
const struct {
    CommandFamily family;
    const char* heading;
    const char* what;
} kFamilies[] = {
    {CommandFamily::Checking, "CHECKING COMMANDS", "checking commands read a VCF and write a VCF or a report beside it"},
    {CommandFamily::Conversion, "CONVERSION COMMANDS", "conversion commands recode a VCF for other programs"},
};

}  // namespace

// A line starting with "." or "'" would be read by roff as a request, so a zero-width \& goes
// first. A backslash becomes \e and "-" becomes \-, so "-x\y" prints as itself: "\-x\ey".
std::string roff_text(std::string_view text) {
    std::string out;
    if (!text.empty() && (text[0] == '.' || text[0] == '\'')) out = "\\&";
    for (const char c : text) {
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    return out;
}

// The page is made in man(7) order: NAME, SYNOPSIS, DESCRIPTION, OPTIONS, the command sections,
// EXIT STATUS, ENVIRONMENT, FILES, EXAMPLES and SEE ALSO.
std::string manual_page() {
    std::ostringstream page;
    // The .TH date field is left empty, so the page text depends only on the table and the
    // version.
    page << ".\\\" The manual page of alleq, made from its command table when alleq is built.\n"
         << ".TH ALLEQ 1 \"\" \"" << roff_text(std::string(Program_name) + " " + Program_version)
         << "\" \"User Commands\"\n"
         << ".nh\n.ad l\n";  // no hyphenation, ragged right: option words stay whole

    page << ".SH NAME\n"
         << "alleq \\- clean genotype calls in VCF files and recode them for population\\-genetics programs\n";

    page << ".SH SYNOPSIS\n.nf\n"
         << "\\fBalleq\\fR \\fIcommand\\fR [\\fIoption\\fB=\\fIvalue\\fR ...] [\\fB\\-\\-quiet\\fR]\n"
         << "\\fBalleq\\fR \\fIcommand\\fR \\fB\\-\\-help\\fR\n"
         << "\\fBalleq \\-\\-help\\fR\n"
         << "\\fBalleq \\-\\-version\\fR\n"
         << ".fi\n";

    page << ".SH DESCRIPTION\n"
         << "\\fBalleq\\fR is one program for cleaning genotype calls in VCF files and recoding them for "
            "population\\-genetics programs. One run is one command, chosen by the first word:\n";
    // Each family's command words are listed in command_table order, joined by ", ".
    for (const auto& family : kFamilies) {
        std::string words;
        for (const Command* command : command_table())
            if (command->family == family.family) words += (words.empty() ? "" : ", ") + bold(command->word);
        page << ".TP\n" << family.what << "\n" << words << ".\n";
    }
    page << ".PP\n"
         << "Every file alleq reads may be plain, gzip\\- or BGZF\\-compressed; the first bytes decide, not the "
            "name. "
         << bold("input=-") << " reads standard input (VCF text, gzip, BGZF or BCF) and " << bold("output=-")
         << " writes the main output to standard output; the console then goes to standard error. An output "
            "whose name ends in .gz or .bgz is written BGZF\\-compressed. With an index (.tbi or .csi) beside a "
            "BGZF input and "
         << bold("chr=") << " set, most commands read only that chromosome.\n"
         << ".PP\n"
         << "Before a run writes anything, it lists every file it will write and compares them with every file "
            "it reads: a clash stops the run. Each output is written under a hidden temporary name beside its "
            "final one and renamed into place when every output is complete; an interrupted or failed run "
            "leaves older outputs as they were.\n";

    // The options common to every command are written here by hand; each command's own options
    // come from its help lines in command_section.
    page << ".SH OPTIONS\n"
         << "Options are words of the form \\fIoption\\fB=\\fIvalue\\fR, in any order. A word is an option "
            "when it begins with an option word (leading dashes are allowed: "
         << bold("--output=x.vcf") << " is " << bold("output=")
         << "), or else when it contains one. A later word overwrites an earlier one; a word that names no "
            "option of the command is ignored with a warning.\n"
         << ".TP\n" << bold("--help") << ", " << bold("-h") << "\n"
         << "After a command: its help screen, with every option and its current value. Alone (also "
         << bold("help") << "): the list of commands.\n"
         << ".TP\n" << bold("--version") << ", " << bold("-V") << "\n"
         << "The name and version (also " << bold("version") << ").\n"
         << ".TP\n" << bold("--quiet") << "\n"
         << "Silences the title, progress and summary lines, never help screens or warnings.\n"
         << ".TP\n" << bold("threads=") << "\n"
         << "Worker threads besides the main thread (default: " << kThreadsInWords
         << "); also the helper threads of compressed input and output, for every command.\n"
         << ".TP\n" << bold("region=") << "\\fIchr\\fR:\\fIstart\\fR\\-\\fIend\\fR\n"
         << "Sets " << bold("chr=") << ", " << bold("start=") << " and " << bold("end=")
         << " at once; both bounds are inclusive, 0 leaves a side open, and positions may be grouped by "
            "commas.\n"
         << ".TP\n" << bold("chr=") << ", " << bold("start=") << ", " << bold("end=") << "\n"
         << "The window: only data lines of that chromosome, from that position to that position (1-based, "
            "inclusive; 0 leaves a side open).\n"
         << ".TP\n" << bold("--no-version") << "\n"
         << "Writes no " << bold("##alleq_") << "\\fIcommand\\fBVersion=\\fR and " << bold("Command=")
         << " lines into the VCF header (for outputs compared byte for byte).\n";

    // Commands go under their family's heading in command_table order; each command lies in one
    // family or in none.
    for (const auto& family : kFamilies) {
        page << ".SH " << family.heading << "\n";
        for (const Command* command : command_table())
            if (command->family == family.family) command_section(page, *command);
    }

    page << ".SH EXIT STATUS\n"
         << ".TP\n0\nThe command did its job; also \\fBalleq\\fR alone (the list of commands).\n"
         << ".TP\n1\nThe command could not do its job: a missing input (its help screen is shown), an unknown "
            "command, an input that cannot be read or is not a VCF, an output file that cannot be created or "
            "written in full, an output file that is one of the inputs or another output, outputs to be named "
            "after a stream, a command that ended without writing its output because of its input, or a help "
            "screen or the version that could not be written to standard output (a full disk; a reader that "
            "has gone is no failure).\n"
         << ".TP\n129, 130, 143\nSIGHUP, SIGINT or SIGTERM ended the run; its temporaries are removed and older "
            "outputs kept.\n"
         << ".PP\nThe console output is the same in every case; only the status tells scripts and workflow "
            "engines that something went wrong.\n";

    page << ".SH ENVIRONMENT\n"
         << ".TP\n" << bold("ALLEQ_TABLE_MEMORY") << "\n"
         << "Megabytes that the genotype table of haploview, arlequin and genepop may take before it moves to "
            "a hidden temporary file beside the output (default: half the physical memory, or of the job's "
            "memory limit when its control group, or one above it, sets one). A value that is not whole "
            "megabytes is warned about, and the default is used.\n"
         << ".TP\n" << bold("TMPDIR") << "\n"
         << "The folder of the temporary files that belong beside an output sent to standard output or to a "
            "device such as /dev/null (statistics' rows, a genotype table past its memory): default /tmp.\n";

    page << ".SH FILES\n"
         << ".TP\n\\fB.\\fIname\\fB.alleq\\-\\fIpid\\fB\\-\\fIn\\fR\n"
         << "The hidden temporary of an output, beside it, until the run renames it into place.\n";

    page << ".SH EXAMPLES\n"
         << "A compressed BCF through a filter into an indexed VCF:\n"
         << ".PP\n.RS\n.nf\n"
         << roff_text("bcftools view -Ou x.bcf | alleq filter input=- output=- tag=PASS | bgzip > y.vcf.gz") << "\n"
         << roff_text("tabix -p vcf y.vcf.gz") << "\n"
         << ".fi\n.RE\n"
         << ".PP\nEach command above has its own example.\n";

    page << ".SH SEE ALSO\n\\fBbcftools\\fR(1), \\fBbgzip\\fR(1), \\fBtabix\\fR(1)\n";
    return page.str();
}

// The script completes the command word first, then an option's value after "=", then the option
// words of the command named by the first word.
std::string bash_completion() {
    std::string commands;
    for (const Command* command : command_table()) commands += std::string(command->word) + " ";
    commands += "--help --version";

    // Values offered after an option word: file names, or its fixed values.
    std::string file_options;
    std::string choice_cases;
    for (const OptionValues& option : option_values()) {
        // Drops the trailing "=": every file-name and fixed-value option word in the option table
        // ends with one, so "input=" becomes the case pattern "input".
        const std::string name = option.word.substr(0, option.word.size() - 1);
        // File-name options are joined with "|" into a single case pattern that offers file names.
        if (option.names_file) file_options += (file_options.empty() ? "" : "|") + name;
        if (option.choices.empty()) continue;
        // Each option with fixed values gets a case arm of its own that offers exactly those
        // values.
        std::string values;
        for (const std::string& choice : option.choices) values += (values.empty() ? "" : " ") + choice;
        choice_cases += "            " + name + ") mapfile -t COMPREPLY < <(compgen -W \"" + values +
                        "\" -- \"$value\") ;;\n";
    }

    std::ostringstream script;
    // The function's header part: when "=" is a word of its own in COMP_WORDS, the option word and
    // the value are taken from the words before it.
    script << "# bash completion for alleq, made from its command table when alleq is built.\n"
           << "_alleq()\n{\n"
           << "    local cur=${COMP_WORDS[COMP_CWORD]} option= value= prefix=\n"
           << "    COMPREPLY=()\n"
           << "    if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
           << "        mapfile -t COMPREPLY < <(compgen -W \"" << commands << "\" -- \"$cur\")\n"
           << "        return 0\n"
           << "    fi\n"
           << "    # An option's value: \"=\" is a word of its own when COMP_WORDBREAKS holds it.\n"
           << "    if [ \"$cur\" = \"=\" ]; then\n"
           << "        option=${COMP_WORDS[COMP_CWORD-1]}\n"
           << "    elif [ \"$COMP_CWORD\" -ge 3 ] && [ \"${COMP_WORDS[COMP_CWORD-1]}\" = \"=\" ]; then\n"
           << "        option=${COMP_WORDS[COMP_CWORD-2]} value=$cur\n"
           << "    elif [[ $cur == *=* ]]; then\n"
           << "        option=${cur%%=*} value=${cur#*=} prefix=${cur%%=*}=\n"
           << "    fi\n"
           << "    if [ -n \"$option\" ]; then\n"
           << "        while [[ $option == -* ]]; do option=${option#-}; done\n"
           << "        case $option in\n"
           << "            " << file_options << ")\n"
           << "                compopt -o filenames 2>/dev/null\n"
           << "                mapfile -t COMPREPLY < <(compgen -f -- \"$value\") ;;\n"
           << choice_cases
           << "        esac\n"
           << "        [ -n \"$prefix\" ] && COMPREPLY=(\"${COMPREPLY[@]/#/$prefix}\")\n"
           << "        return 0\n"
           << "    fi\n"
           << "    local words\n"
           << "    case ${COMP_WORDS[1]} in\n";
    // One case arm per command, listing its option words and then --help.
    for (const Command* command : command_table()) {
        script << "        " << command->word << ") words=\"";
        for (const char* word : command->options) script << word << " ";
        script << "--help\" ;;\n";
    }
    // After an unknown command word nothing is offered.
    script << "        *) return 0 ;;\n"
           << "    esac\n"
           << "    mapfile -t COMPREPLY < <(compgen -W \"$words\" -- \"$cur\")\n"
           << "    # An option word ending in \"=\" wants its value right after it.\n"
           << "    [[ ${COMPREPLY[*]} == *=* ]] && compopt -o nospace 2>/dev/null\n"
           << "    return 0\n"
           << "}\n"
           << "complete -F _alleq alleq\n";
    return script.str();
}
