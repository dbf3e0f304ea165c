/*
 * Hands out the process-wide service objects from one registry, each stored with the deleter that
 * frees it. Accessors create on first use: configuration, log, process killer and resource monitor
 * are made here, while the others need an installed object or factory and are null without one.
 * The add and install calls for objects replace the current one and delete it. destroy() ends the
 * services that must go before exit and then saves the settings; the remaining objects live until
 * the registry itself is destroyed.
 */
#include "services.h"

#include "configuration.h"
#include "log.h"
#include "processkiller.h"
#include "resourcemonitor.h"

#include <utility>

namespace {

// One owned service object with the deleter that matches it.
template<class T>
class Holder
{
public:
    using Deleter = void (*)(T *);

    ~Holder() { reset(); }

    T *get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    // The holder is emptied before the old object is deleted, so that an accessor
    // called during that deletion makes a fresh object instead of returning the dying one.
    void set(T *object, Deleter deleter)
    {
        // The new object must not be the one already held, since the old pointer is deleted below.
        T *old = std::exchange(m_object, object);
        Deleter oldDeleter = std::exchange(m_deleter, deleter);
        // An object stored with a null deleter is not deleted here; its owner stays responsible
        // for it.
        if (old && oldDeleter)
            oldDeleter(old);
    }
    void reset() { set(nullptr, nullptr); }

private:
    T *m_object = nullptr;
    Deleter m_deleter = nullptr;
};

// Used only for the four types whose headers are included here, because delete needs the complete
// type. The other services bring a deleter from whoever installs them.
template<class T>
void deleteObject(T *object)
{
    delete object;
}

struct Registry
{
    // Destroyed at process exit in the reverse order of these members.
    Holder<AbstractLog> log;
    // Stands after the log, so that at exit the log outlives this holder and those below.
    Holder<Configuration> configuration;
    Holder<TorvexHelper> helper;
    Holder<TorvexHelper> annotator;
    Holder<AnalysisCache> analysisCache;
    Holder<NetworkManager> network;
    Holder<OnlineServer> server;
    Holder<ProcessKiller> killer;
    Holder<ResourceMonitor> resources;
    Holder<Clipboard> clipboard;
    bool active = true;

    // Serves both the helper and the annotator; the argument tells it which kind of requests the
    // new object is for.
    std::function<TorvexHelper *(int)> createHelper;
    void (*deleteHelper)(TorvexHelper *) = nullptr;
    std::function<AnalysisCache *()> createAnalysisCache;
    void (*deleteAnalysisCache)(AnalysisCache *) = nullptr;
    std::function<NetworkManager *()> createNetwork;
    void (*deleteNetwork)(NetworkManager *) = nullptr;
    std::function<OnlineServer *()> createServer;
    void (*deleteServer)(OnlineServer *) = nullptr;
    std::function<Clipboard *()> createClipboard;
    void (*deleteClipboard)(Clipboard *) = nullptr;
};

Registry &registry()
{
    // Built on the first call, so services can be used even while other static objects are being
    // initialised.
    static Registry instance;
    return instance;
}

// Returns the held object, or makes it with the factory if there is one. If the factory returns
// null, the holder stays empty and the next call tries again.
template<class T, class Create, class Deleter>
T *made(Holder<T> &holder, const Create &create, Deleter deleter)
{
    // The holder is still empty while create() runs, so a factory must not ask for the service it
    // is making: that would call it again without end.
    if (!holder && create)
        holder.set(create(), deleter);
    return holder.get();
}

} // namespace

Configuration *Services::configuration()
{
    Registry &r = registry();
    if (!r.configuration)
        r.configuration.set(new Configuration, &deleteObject<Configuration>);
    return r.configuration.get();
}

AbstractLog *Services::log()
{
    Registry &r = registry();
    if (!r.log)
        r.log.set(new NullLog, &deleteObject<AbstractLog>);
    return r.log.get();
}

TorvexHelper *Services::helper()
{
    Registry &r = registry();
    if (!r.helper && r.createHelper)
        r.helper.set(r.createHelper(PositionRequests), r.deleteHelper);
    return r.helper.get();
}

// Shares the factory with helper() but holds a separate object, made for whole-game requests.
TorvexHelper *Services::annotator()
{
    Registry &r = registry();
    if (!r.annotator && r.createHelper)
        r.annotator.set(r.createHelper(GameRequests), r.deleteHelper);
    return r.annotator.get();
}

AnalysisCache *Services::analysisCache()
{
    Registry &r = registry();
    return made(r.analysisCache, r.createAnalysisCache, r.deleteAnalysisCache);
}

NetworkManager *Services::network()
{
    Registry &r = registry();
    return made(r.network, r.createNetwork, r.deleteNetwork);
}

OnlineServer *Services::server()
{
    Registry &r = registry();
    return made(r.server, r.createServer, r.deleteServer);
}

ProcessKiller *Services::killer()
{
    Registry &r = registry();
    if (!r.killer)
        r.killer.set(new ProcessKiller, &deleteObject<ProcessKiller>);
    return r.killer.get();
}

ResourceMonitor *Services::resourceMonitor()
{
    Registry &r = registry();
    if (!r.resources)
        r.resources.set(new ResourceMonitor, &deleteObject<ResourceMonitor>);
    return r.resources.get();
}

Clipboard *Services::clipboard()
{
    Registry &r = registry();
    return made(r.clipboard, r.createClipboard, r.deleteClipboard);
}

// Takes ownership, so the object must have been created with new. Passing null empties the holder,
// and the next access makes a default configuration.
void Services::add(Configuration *configuration)
{
    registry().configuration.set(configuration, &deleteObject<Configuration>);
}

void Services::add(AbstractLog *log)
{
    registry().log.set(log, &deleteObject<AbstractLog>);
}

// Replacing a killer runs the old one's destructor, which blocks while it waits for the processes
// it still holds.
void Services::add(ProcessKiller *killer)
{
    registry().killer.set(killer, &deleteObject<ProcessKiller>);
}

void Services::add(ResourceMonitor *monitor)
{
    registry().resources.set(monitor, &deleteObject<ResourceMonitor>);
}

// Puts a ready object in place, so the factory is not asked while it is held. With a null deleter
// the caller keeps ownership.
void Services::installHelper(TorvexHelper *helper, void (*deleter)(TorvexHelper *))
{
    registry().helper.set(helper, deleter);
}

void Services::installAnnotator(TorvexHelper *helper, void (*deleter)(TorvexHelper *))
{
    registry().annotator.set(helper, deleter);
}

void Services::installAnalysisCache(AnalysisCache *cache, void (*deleter)(AnalysisCache *))
{
    registry().analysisCache.set(cache, deleter);
}

void Services::installNetwork(NetworkManager *network, void (*deleter)(NetworkManager *))
{
    registry().network.set(network, deleter);
}

void Services::installServer(OnlineServer *server, void (*deleter)(OnlineServer *))
{
    registry().server.set(server, deleter);
}

void Services::installClipboard(Clipboard *clipboard, void (*deleter)(Clipboard *))
{
    registry().clipboard.set(clipboard, deleter);
}

// Only stores the factory; nothing is made until the first access. A helper that already exists
// stays, along with the deleter it was stored with.
void Services::installHelperFactory(
    std::function<TorvexHelper *(int)> create, void (*deleter)(TorvexHelper *))
{
    registry().createHelper = std::move(create);
    registry().deleteHelper = deleter;
}

void Services::installAnalysisCacheFactory(
    std::function<AnalysisCache *()> create, void (*deleter)(AnalysisCache *))
{
    registry().createAnalysisCache = std::move(create);
    registry().deleteAnalysisCache = deleter;
}

void Services::installNetworkFactory(
    std::function<NetworkManager *()> create, void (*deleter)(NetworkManager *))
{
    registry().createNetwork = std::move(create);
    registry().deleteNetwork = deleter;
}

void Services::installServerFactory(std::function<OnlineServer *()> create, void (*deleter)(OnlineServer *))
{
    registry().createServer = std::move(create);
    registry().deleteServer = deleter;
}

void Services::installClipboardFactory(std::function<Clipboard *()> create, void (*deleter)(Clipboard *))
{
    registry().createClipboard = std::move(create);
    registry().deleteClipboard = deleter;
}

// True until destroy() begins; code that may run during shutdown can test it before asking for a
// service, since an accessor would make a new one.
bool Services::isActive()
{
    return registry().active;
}

void Services::destroy()
{
    Registry &r = registry();
    // Cleared before the first deletion, so that destructors running below already see the
    // shutdown.
    r.active = false;
    r.analysisCache.reset();
    r.server.reset();
    r.network.reset();
    r.helper.reset();
    r.annotator.reset();
    // The helper clients above hand their processes to the killer, which is deleted
    // after them so that its sweep waits for those too.
    r.killer.reset();
    // Tests the holder instead of calling configuration(), which would create an object just to
    // save it. Saving comes last so that settings changed while the services above shut down are
    // included.
    if (r.configuration)
        r.configuration.get()->saveSettings();
}
