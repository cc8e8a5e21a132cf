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
        &haploview_command, &arlequin_command,  &genepop_command,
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

void enter_command(const Command& command, Settings settings, Console& console) {
    for (const InputCheck& check : command.inputs) {
        const std::string& path = settings.*check.path;
        if (check.only_when_set && path.empty()) continue;
        if (!file_exists(path)) {
            console.warn(check.warning);
            show_command_help(command, settings, console);
            console.fail();
            return;
        }
    }
    if (settings.v_output.empty())
        settings.v_output = file_name_without_extension(settings.v_input) + command.output_suffix;
    // Outputs are emptied before the inputs are read: never let one be an input.
    for (const std::string* input : {&settings.v_input, &settings.v_reference, &settings.v_bed, &settings.v_pop}) {
        if (!input->empty() && same_file(*input, settings.v_output)) {
            console.warn("The output file is one of the input files: " + settings.v_output);
            console.fail();
            return;
        }
    }
    OutputSet outputs(command.outputs(settings), settings.v_threads, console);
    command.work(settings, console, outputs);
}
