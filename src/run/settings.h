// The settings of one run: built by the command line from its words, then
// handed to the command by const reference. Each default is written once,
// here. Members keep the names their options are known by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <thread>
#include <vector>

// Build-time texts.
extern const char* const Program_name;
extern const char* const Program_version;
extern const char* const Program_author;
extern const char* const Program_contact;
extern const char* const Program_website;

// The memory the conversions' genotype table may take before it moves to a
// file: half the physical memory, or of the memory limit of the process's
// control group when that is smaller.
uint64_t default_table_memory();

// The smallest memory limit, in bytes, of the control groups that
// /proc/self/cgroup (`self`) names under the mount point `root`: each
// group's and every group's above it, cgroup v2 (memory.max) and v1
// (memory/.../memory.limit_in_bytes) alike; 0 when none sets one. A job
// of a cluster sits in a group of its own, below the root.
uint64_t cgroup_memory_limit(std::istream& self, const std::string& root);

// Half the hardware threads (the default of threads= and its fallback).
inline int default_threads() { return static_cast<int>(std::thread::hardware_concurrency() / 2); }

// The number of workers for a requested count (threads=): at least one, so a
// batch never waits on tasks nobody runs, and at most 8 per hardware thread,
// so a huge or negative count never asks for an unbounded number of threads.
inline size_t pool_worker_count(long requested,
                                unsigned hardware_threads = std::thread::hardware_concurrency()) {
    const long cap = 8L * static_cast<long>(hardware_threads > 0 ? hardware_threads : 1);
    if (requested < 1) return 1;
    return static_cast<size_t>(requested < cap ? requested : cap);
}

// The steps of clean, in chain order.
inline constexpr const char* kChainSteps = "hfilter,pass,checkad,checkpl,evidence,filter,statistics";

inline constexpr const char* kDefaultTags = "PASS,PASS_Evidence,PASS_Reference,PASS_Reference_Evidence,MONO_ALT";

struct Settings {
    std::string v_input;                    // input=
    std::string v_output;                   // output=
    std::string vstart = "0";               // start=
    std::string vend = "0";                 // end=
    std::string tag = kDefaultTags;         // tag=
    int min_cov = 12;                       // mincov=
    float min_proportion = 0.3f;            // minprop=
    float max_missing_per_variant = 0.1f;   // maxmiss=
    int buffer = 500;                       // buffer=
    int v_threads = default_threads();      // threads=
    float v_gl = 0.99f;                     // gl=
    std::string v_chr;                      // chr=
    float delta = 0.2f;                     // delta=
    int alpha = 8;                          // alpha=
    std::string v_reference;                // reference=
    std::string v_bed;                      // bed=
    std::string v_pop;                      // pop=
    float v_qd = 2.0f;                      // QD=
    float v_fs = 60.0f;                     // FS=
    float v_sor = 3.0f;                     // SOR=
    float v_mq = 40.0f;                     // MQ=
    float v_rprs_min = -1.0f;               // RPRS_min=
    float v_mqr_min = -2.5f;                // MQR_min=
    float v_mqr_max = 2.5f;                 // MQR_max=
    float v_rprs_max = 3.5f;                // RPRS_max=
    int v_quiet = 0;                        // --quiet
    int keep_info = 0;                      // --info
    std::string steps = kChainSteps;        // steps=
    int no_version = 0;                     // --no-version
    std::string log_file;                   // log= (hfilter, checkad, checkpl)
    std::string rejected_file;              // rejected= (evidence)
    std::string monomorphic_file;           // monomorphic= (evidence)
    std::string markers_file;               // markers= (haploview)

    // Not an option: ALLEQ_TABLE_MEMORY (megabytes) in the environment.
    uint64_t table_memory = default_table_memory();
    // Not an option: the lines that say what wrote a VCF, put before its
    // column header line (none with --no-version).
    std::vector<std::string> provenance;

    // Readings for data the default rules do not fit; each value is one of
    // the option's words (the first is the default).
    std::string depth = "dp";               // depth=: dp, or ad (the sum of AD stands for DP)
    std::string haploid = "skip";           // haploid=: skip, or count (single-allele calls count)
    std::string unphased = "reference";     // unphased=: reference, or homozygous (applied on both haplotypes)

    std::string v_report;                   // report=
    // Not an option: the words after the command word, as given (the report names them).
    std::vector<std::string> command_line;
    // Not an option: why ALLEQ_TABLE_MEMORY was not used (empty when it was,
    // or is unset); shown by the commands that keep the table.
    std::string table_memory_warning;
};
