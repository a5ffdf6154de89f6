/*
 * A general plugin that faults on purpose, to show that the editor survives it.
 * TARVOK2_SAMPLE_CRASH chooses where: "register" (inside RegisterPlugin), "load" (in the
 * project load handler) or "edit" (in an edit section's callback); its import menu entry
 * always faults. After a fault its handlers must no longer be called.
 * TARVOK2_SAMPLE_CRASH_HOW chooses how: a write through a null pointer (the default),
 * "abort" (a failed assertion's end), "loop" (it never returns) or "deaf" (it never returns
 * and takes no signal either).
 */
#define _POSIX_C_SOURCE 200809L
#include <signal.h>
#include <stdlib.h>
#include <string.h>

#include "tarvok2_plugin.h"

static LOG_HANDLE* logger;
static EDIT_ACCESS* edit;

static int crash_at(const char* place)
{
    const char* chosen = getenv("TARVOK2_SAMPLE_CRASH");
    return chosen && strcmp(chosen, place) == 0;
}

static void fault(void)
{
    const char* how = getenv("TARVOK2_SAMPLE_CRASH_HOW");
    if (how && strcmp(how, "abort") == 0)
        abort();
    if (how && (strcmp(how, "loop") == 0 || strcmp(how, "deaf") == 0)) {
        if (strcmp(how, "deaf") == 0) {
            sigset_t all;
            sigfillset(&all);
            sigprocmask(SIG_BLOCK, &all, NULL);
        }
        for (volatile unsigned long spins = 0;; spins = spins + 1) {
        }
    }
    volatile int* volatile nowhere = NULL;
    *nowhere = 1;
}

static void faulting_section(EDIT_SECTION* section)
{
    (void)section;
    fault();
}

static void on_project_load(PROJECT_FILE* project)
{
    (void)project;
    if (crash_at("load"))
        fault();
    if (crash_at("edit") && edit)
        edit->call_edit_section(faulting_section);
}

static void on_project_save(PROJECT_FILE* project)
{
    project->set_param_string("saved", "yes");
    if (logger)
        logger->log(logger, u"crash sample saved");
}

TV_EXPORT void InitializeLogger(LOG_HANDLE* handle)
{
    logger = handle;
}

TV_EXPORT void RegisterPlugin(HOST_APP_TABLE* host)
{
    edit = host->createEditHandle();
    host->registerProjectLoadHandler(on_project_load);
    host->registerProjectSaveHandler(on_project_save);
    host->registerImportMenu(u"Crash on import", faulting_section);
    if (crash_at("register"))
        fault();
}
