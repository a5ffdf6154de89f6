/*
 * A general plugin in plain C11.
 *
 * Once a project is loaded it starts a thread of its own; that thread asks the editor for
 * an edit section, which moves the object at layer 0 / frame 0 to layer 1 / frame 10 and
 * sets its X position: both changes are one undo step. Before every save it stores three
 * bytes as project data, which it reads back when a project holding them is loaded, and it
 * writes what it does into the editor's log. Its entries in
 * the File menu's import and export submenus and in the timeline's plugin submenus of
 * objects and layers say in the log that they ran.
 */
#include <pthread.h>
#include <stdint.h>

#include "tarvok2_plugin.h"

static LOG_HANDLE* logger;
static EDIT_ACCESS* edit;
static pthread_t worker;
static int workerStarted;

static void log_line(const char16_t* text)
{
    if (logger)
        logger->log(logger, text);
}

static void move_and_set(EDIT_SECTION* section)
{
    OBJECT_REF object = section->lookup_object(0, 0);
    if (!object) {
        log_line(u"no object at layer 0, frame 0");
        return;
    }
    if (!section->place_object(object, 1, 10)) {
        log_line(u"the object could not be moved");
        return;
    }
    section->write_item_value(object, u"標準描画", u"X", "12.5");
    log_line(u"object moved by an edit section");
}

static void* run_worker(void* argument)
{
    (void)argument;
    if (!edit->call_edit_section(move_and_set))
        log_line(u"edit section refused");
    return NULL;
}

static void on_import(EDIT_SECTION* section)
{
    (void)section;
    log_line(u"import entry ran");
}

static void on_export(EDIT_SECTION* section)
{
    (void)section;
    log_line(u"export entry ran");
}

static void on_object(EDIT_SECTION* section)
{
    (void)section;
    log_line(u"object entry ran");
}

static void on_layer(EDIT_SECTION* section)
{
    (void)section;
    log_line(u"layer entry ran");
}

static void on_project_load(PROJECT_FILE* project)
{
    uint8_t bytes[3];
    if (project->get_param_binary("k", bytes, 3) && bytes[0] == 0x0A && bytes[1] == 0xFF && bytes[2] == 0x00) {
        if (logger)
            logger->info(logger, u"project data read back");
    }
    if (workerStarted || !edit)
        return;
    /* The editor's main thread runs the section while this thread waits for it. */
    workerStarted = pthread_create(&worker, NULL, run_worker, NULL) == 0;
}

static void on_project_save(PROJECT_FILE* project)
{
    static const uint8_t bytes[3] = {0x0A, 0xFF, 0x00};
    project->set_param_binary("k", bytes, 3);
}

TV_EXPORT void InitializeLogger(LOG_HANDLE* handle)
{
    logger = handle;
}

TV_EXPORT bool InitializePlugin(uint32_t version)
{
    return version >= TARVOK2_HOST_VERSION;
}

TV_EXPORT void RegisterPlugin(HOST_APP_TABLE* host)
{
    host->setPluginInformation(u"General plugin sample");
    edit = host->createEditHandle();
    host->registerProjectLoadHandler(on_project_load);
    host->registerProjectSaveHandler(on_project_save);
    host->registerImportMenu(u"Sample import", on_import);
    host->registerExportMenu(u"Sample export", on_export);
    host->registerObjectMenu(u"Sample object entry", on_object);
    host->registerLayerMenu(u"Sample layer entry", on_layer);
    log_line(u"general sample registered");
}

TV_EXPORT void UninitializePlugin(void)
{
    if (workerStarted)
        pthread_join(worker, NULL);
    workerStarted = 0;
}
