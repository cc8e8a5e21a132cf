#include "cli/command_table.h"

#include "commands/commands.h"
#include "io/output_set.h"
#include "io/paths.h"
#include "run/console.h"

const char* const kInputMissing = "The input file could not be found.";

const std::vector<const Command*>& command_table() {
    static const std::vector<const Command*> table = {
        &checkpl_command,  &checkad_command,    &statistics_command, &hfilter_command,
        &evidence_command, &filter_command,     &fasta_command,      &transcript_command,
        &haploview_command, &arlequin_command,  &genepop_command,   &clean_command,
    };
    return table;
}

const Command* find_command(const std::string& word) {
    for (const Command* command : command_table())
        if (word == command->word) return command;
    return nullptr;
}

namespace {

void program_lines(Console& console) {
    console.show(2, std::string("* Author  : ") + Program_author);
    console.show(2, std::string("* Contact : ") + Program_contact);
    console.show(2, std::string("* Version : ") + Program_version);
}

}  // namespace

void main_help(Console& console) {
    console.show(0, "");
    console.show(0, Program_name);
    console.show(0, "");
    program_lines(console);
    console.show(2, std::string("* Website : ") + Program_website);
    const struct {
        CommandFamily family;
        const char* heading;
    } groups[] = {{CommandFamily::Checking, "Checking Tools"}, {CommandFamily::Conversion, "Convertion Tools"}};
    for (const auto& group : groups) {
        console.show(0, "");
        console.show(2, group.heading);
        for (const Command* command : command_table()) {
            if (command->family != group.family) continue;
            std::string name = command->word;
            name.append(12 - name.size(), ' ');
            console.show(5, name + command->summary);
        }
    }
    console.show(0, "");
}

void show_command_help(const Command& command, const Settings& settings, Console& console) {
    console.show(0, "");
    console.show(0, std::string(Program_name) + "::" + command.word);
    console.show(0, "");
    program_lines(console);
    console.show(0, "");
    console.show(2, "Options");
    for (const HelpOption& option : command.help(settings)) {
        std::string name = option.name;
        if (name.size() < 11) name.append(11 - name.size(), ' ');
        console.show(5, name + option.description);
    }
    console.show(0, "");
    console.print_warnings();
}

bool writes_to_standard_output(const Settings& settings) {
    for (const std::string* path : {&settings.v_output, &settings.log_file, &settings.rejected_file,
                                    &settings.monomorphic_file, &settings.markers_file, &settings.v_report})
        if (!path->empty() && is_standard_output(*path)) return true;
    return false;
}

std::string default_output_name(const Command& command, const Settings& settings) {
    return file_name_without_extension(settings.v_input) + command.output_suffix;
}

namespace {

// Every file the run reads: its inputs, and the index beside the input VCF
// that a jump may use.
std::vector<std::string> files_read(const Command& command, const Settings& settings) {
    std::vector<std::string> files;
    for (const InputCheck& check : command.inputs) files.push_back(settings.*check.path);
    files.push_back(settings.v_input + ".tbi");
    files.push_back(settings.v_input + ".csi");
    return files;
}

}  // namespace

void enter_command(const Command& command, Settings settings, Console& console) {
    for (const InputCheck& check : command.inputs) {
        const std::string& path = settings.*check.path;
        if (!check.warning || (check.only_when_set && path.empty())) continue;
        if (!file_exists(path) && path != "-") {
            console.warn(check.warning);
            show_command_help(command, settings, console);
            console.fail();
            return;
        }
    }
    // Standard input is read once: the second reader would find it used up.
    const std::string* first_stdin = nullptr;
    for (const InputCheck& check : command.inputs) {
        const std::string& path = settings.*check.path;
        if (path.empty() || !is_standard_input(path)) continue;
        if (first_stdin) {
            console.warn("Two input files would both read standard input: " + *first_stdin + " and " + path);
            console.fail();
            return;
        }
        first_stdin = &path;
    }
    if (command.check && !command.check(settings, console)) {
        console.fail();
        return;
    }
    // Side files are named after the main output; after the name the input
    // gives it by default when there is none or it goes to a stream or a
    // device (standard output, a pipe, /dev/null), which is no place for
    // files of their own. A stream has no name to give.
    const bool to_stream = is_stream(settings.v_output);
    // Side files named by an option of their own (statistics' report=) need no name.
    const bool has_side_files = command.outputs(settings, "x") != command.outputs(settings, "y");
    if ((settings.v_output.empty() || (to_stream && has_side_files)) && is_stream(settings.v_input)) {
        console.warn("The outputs cannot be named after the input " + settings.v_input +
                     " (a stream): output= must name a file");
        console.fail();
        return;
    }
    const std::string default_name = default_output_name(command, settings);
    if (settings.v_output.empty()) settings.v_output = default_name;
    const std::string base = to_stream ? default_name : settings.v_output;

    // Every file the run will write is known now: none may be one it reads,
    // and each is made before the input is read, so a bad path is found at once.
    OutputSet outputs(command.outputs(settings, base), settings.v_threads, console);
    std::vector<std::string> paths;
    for (size_t i = 0; i < outputs.size(); ++i) paths.push_back(outputs.path(i));
    if (!outputs_are_clear(paths, files_read(command, settings), console)) return;
    // Standard output carries an output file: the console moves to standard error.
    for (const std::string& path : paths)
        if (is_standard_output(path)) console.write_to(2);
    if (!outputs.create()) return;
    command.work(settings, console, outputs);
}
