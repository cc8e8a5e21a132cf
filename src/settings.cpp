/*
 * Defines the settings and shared state that settings.h declares, each with its start-up default,
 * and reset_settings, which writes those same defaults back. Half the hardware threads is computed
 * once during static initialisation, and v_threads starts from that stored value. reset_settings
 * restores v_threads from the stored value rather than asking the hardware again. It leaves
 * clock_start, mtx and v_concurentThreadsSupported as they were at start-up.
 */
#include "settings.h"

#include <thread>

const std::string Program_name = "alleq";
const std::string Program_version = ALLEQ_VERSION;
const std::string Program_author = ALLEQ_AUTHOR;
const std::string Program_contact = ALLEQ_CONTACT;
const std::string v_website = ALLEQ_WEBSITE;

namespace {
const char* const kDefaultTags = "PASS,PASS_Evidence,PASS_Reference,PASS_Reference_Evidence,MONO_ALT";

// hardware_concurrency reports 0 when the count is unknown, so this result can be 0; a single
// hardware thread also gives 0.
int half_hardware_threads() {
    return static_cast<int>(std::thread::hardware_concurrency() / 2);
}
}  // namespace

std::string v_input;
std::string v_output;
std::string vstart = "0";
std::string vend = "0";
std::string tag = kDefaultTags;
int min_cov = 12;
float min_proportion = 0.3f;
float max_missing_per_variant = 0.1f;
int buffer = 500;
int v_concurentThreadsSupported = half_hardware_threads();
int v_threads = v_concurentThreadsSupported;
float v_gl = 0.99f;
std::string v_chr;
float delta = 0.2f;
int alpha = 8;
std::string v_reference;
std::string v_bed;
std::string v_pop;
float v_qd = 2.0f;
float v_fs = 60.0f;
float v_sor = 3.0f;
float v_mq = 40.0f;
float v_rprs_min = -1.0f;
float v_mqr_min = -2.5f;
float v_mqr_max = 2.5f;
float v_rprs_max = 3.5f;
int v_quiet = 0;
int keep_info = 0;

const int screen_size = 80;
std::vector<std::string> warnings;
std::chrono::steady_clock::time_point clock_start = std::chrono::steady_clock::now();
std::mutex mtx;
std::string v_vcf;
std::string v_out;
int notitle = 0;
int count_total = 0;
int run_status = 0;

void mark_run_failed() { run_status = 1; }

// Each value here must match its initialiser above; a default changed in only one place makes a
// reset run differ from a fresh process.
void reset_settings() {
    v_input.clear();
    v_output.clear();
    vstart = "0";
    vend = "0";
    tag = kDefaultTags;
    min_cov = 12;
    min_proportion = 0.3f;
    max_missing_per_variant = 0.1f;
    buffer = 500;
    v_threads = v_concurentThreadsSupported;
    v_gl = 0.99f;
    v_chr.clear();
    delta = 0.2f;
    alpha = 8;
    v_reference.clear();
    v_bed.clear();
    v_pop.clear();
    v_qd = 2.0f;
    v_fs = 60.0f;
    v_sor = 3.0f;
    v_mq = 40.0f;
    v_rprs_min = -1.0f;
    v_mqr_min = -2.5f;
    v_mqr_max = 2.5f;
    v_rprs_max = 3.5f;
    v_quiet = 0;
    keep_info = 0;
    warnings.clear();
    v_vcf.clear();
    v_out.clear();
    notitle = 0;
    count_total = 0;
    run_status = 0;
}
