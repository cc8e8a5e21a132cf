// The eleven commands: their entries, help screens and workers, and the one
// table that drives both dispatch and the main help.
#pragma once

#include <string>

void main_evidence();      void help_evidence();     void check_variants();
void main_statistics();    void help_statistics();   void check_statistics();
void main_checkpl();       void help_checkpl();      void check_checkpl();
void main_checkad();       void help_checkad();      void check_checkad();
void main_hard_filter();   void help_hard_filter();  void check_hard_filter();
void main_filter();        void help_filter();       void check_filter();
void main_fasta();         void help_fasta();        void check_fasta();
void main_transcript();    void help_transcript();   void check_transcript();
void main_haploview();     void help_haploview();    void check_haploview();
void main_arlequin();      void help_arlequin();     void check_arlequin();
void main_genepop();       void help_genepop();      void check_genepop();

enum class CommandFamily { Checking, Conversion };

struct Command {
    const char* word;
    const char* summary;  // the main help's description
    CommandFamily family;
    void (*entry)();
};

// In the order of the main help.
extern const Command kCommands[];
extern const size_t kCommandCount;

// The command whose word equals `word` exactly, or nullptr.
const Command* find_command(const std::string& word);

void main_help();
