// Run settings and the process-wide state that every command shares.
// Settings take their defaults at start-up, are written by the command-line
// reader (and by transcript for its segments) and only read afterwards.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

// Build-time texts.
extern const std::string Program_name;
extern const std::string Program_version;
extern const std::string Program_author;
extern const std::string Program_contact;
extern const std::string v_website;

// Settings, in the order the command-line reader tests their option words.
extern std::string v_input;                 // input=
extern std::string v_output;                // output=
extern std::string vstart;                  // start=
extern std::string vend;                    // end=
extern std::string tag;                     // tag=
extern int min_cov;                         // mincov=
extern float min_proportion;                // minprop=
extern float max_missing_per_variant;       // maxmiss=
extern int buffer;                          // buffer=
extern int v_threads;                       // threads=
extern float v_gl;                          // gl=
extern std::string v_chr;                   // chr=
extern float delta;                         // delta=
extern int alpha;                           // alpha=
extern std::string v_reference;             // reference=
extern std::string v_bed;                   // bed=
extern std::string v_pop;                   // pop=
extern float v_qd;                          // QD=
extern float v_fs;                          // FS=
extern float v_sor;                         // SOR=
extern float v_mq;                          // MQ=
extern float v_rprs_min;                    // RPRS_min=
extern float v_mqr_min;                     // MQR_min=
extern float v_mqr_max;                     // MQR_max=
extern float v_rprs_max;                    // RPRS_max=
extern int v_quiet;                         // --quiet
extern int keep_info;                       // --info

// Other process-wide values.
extern int v_concurentThreadsSupported;     // half the hardware threads
extern const int screen_size;               // console width
extern std::vector<std::string> warnings;   // shown by PrintWarnings
extern std::chrono::steady_clock::time_point clock_start;
extern std::mutex mtx;                      // guards results that tasks store
extern std::string v_vcf;                   // working copy of v_input
extern std::string v_out;                   // working copy of v_output
extern int notitle;                         // transcript silences fasta's title
extern int count_total;                     // variants seen by the pipeline commands

// Exit status of the run: 0, or 1 once a command could not do its job
// (missing input, unknown command, unreadable input, unwritable output).
extern int run_status;
void mark_run_failed();

// Puts every setting back to its start-up default (used by tests).
void reset_settings();
