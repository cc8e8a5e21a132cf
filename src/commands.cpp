/*
 * Holds the one command table that both dispatch and the main help read, a lookup by exact word,
 * and the printer of the main help. find_command scans the table in order and returns a pointer
 * into this static table. main_help prints the program header, then one heading per family, then
 * that family's commands in table order.
 */
#include "commands.h"

#include "functions.h"
#include "settings.h"

// Inside each family's group in the main help, commands appear in this order.
const Command kCommands[] = {
    {"checkpl", "introduce missing alleles on genotypes with low likelihood", CommandFamily::Checking, main_checkpl},
    {"checkad", "introduce missing alleles on unbalanced genotypes", CommandFamily::Checking, main_checkad},
    {"statistics", "print some VCF statistics", CommandFamily::Checking, main_statistics},
    {"hfilter", "hard-filtering variants", CommandFamily::Checking, main_hard_filter},
    {"evidence", "annotate variants with some quality control parameters", CommandFamily::Checking, main_evidence},
    {"filter", "keep only variants annotated with specific filter tags", CommandFamily::Checking, main_filter},
    {"fasta", "create complete sequences from phased VCF", CommandFamily::Conversion, main_fasta},
    {"transcript", "craate complete sequences from phased VCF using a BED file", CommandFamily::Conversion, main_transcript},
    {"haploview", "recode VCF to PED for haploview (unphased)", CommandFamily::Conversion, main_haploview},
    {"arlequin", "recode VCF to ARP for Arlequin", CommandFamily::Conversion, main_arlequin},
    {"genepop", "recode VCF to GenePop format", CommandFamily::Conversion, main_genepop},
};
// The count follows the table, so adding an entry needs no other change here.
const size_t kCommandCount = sizeof kCommands / sizeof kCommands[0];

const Command* find_command(const std::string& word) {
    for (const Command& command : kCommands)
        if (word == command.word) return &command;
    return nullptr;
}

void main_help() {
    auto line = [](int indent, const std::string& text) { screen_message(screen_size, indent, text, 1, 0); };
    line(0, "");
    line(0, Program_name);
    line(0, "");
    line(2, "* Author  : " + Program_author);
    line(2, "* Contact : " + Program_contact);
    line(2, "* Version : " + Program_version);
    line(2, "* Website : " + v_website);
    const struct {
        CommandFamily family;
        const char* heading;
    } groups[] = {{CommandFamily::Checking, "Checking Tools"}, {CommandFamily::Conversion, "Convertion Tools"}};
    for (const auto& group : groups) {
        line(0, "");
        line(2, group.heading);
        for (const Command& command : kCommands) {
            if (command.family != group.family) continue;
            std::string name = command.word;
            // Words are padded to 12 columns so that the summaries line up: "fasta" gets 7 spaces.
            // No word here is longer than 10 characters.
            name.append(12 - name.size(), ' ');
            line(5, name + command.summary);
        }
    }
    line(0, "");
}
