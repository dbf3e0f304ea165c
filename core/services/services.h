// The one place where the process-wide services live. Ask for a service each time it
// is needed and keep no pointer: an installer can replace a service, and the
// tear-down at shut-down deletes them.
//
// The helper clients, the analysis cache, the network access, the service-server
// connection and the clipboard are classes of libraries above this one. Those
// libraries install creation hooks (`setFactory`) for creation on first use; objects
// installed with `add` or made by a hook are deleted through a deleter made where
// their class is complete.
#pragma once

#include <concepts>
#include <functional>
#include <type_traits>

class AbstractLog;
class AnalysisCache;
class Clipboard;
class Configuration;
class NetworkManager;
class OnlineServer;
class ProcessKiller;
class ResourceMonitor;
class TorvexHelper;

class Services
{
public:
    // Which client of the helper process: position requests or whole-game requests.
    enum HelperCache { PositionRequests = 0, GameRequests = 1 };

    static Configuration *configuration();
    static AbstractLog *log();
    static TorvexHelper *helper();
    static TorvexHelper *annotator();
    static AnalysisCache *analysisCache();
    static NetworkManager *network();
    static OnlineServer *server();
    static ProcessKiller *killer();
    static ResourceMonitor *resourceMonitor();
    static Clipboard *clipboard();

    static void add(Configuration *configuration);
    static void add(AbstractLog *log);
    static void add(ProcessKiller *killer);
    static void add(ResourceMonitor *monitor);

    template<class T>
    requires std::same_as<T, TorvexHelper>
    static void add(T *helper) { installHelper(helper, &deleteService<T>); }
    template<class T>
    requires std::same_as<T, TorvexHelper>
    static void addAnnotator(T *helper) { installAnnotator(helper, &deleteService<T>); }
    template<class T>
    requires std::same_as<T, AnalysisCache>
    static void add(T *cache) { installAnalysisCache(cache, &deleteService<T>); }
    template<class T>
    requires std::same_as<T, NetworkManager>
    static void add(T *network) { installNetwork(network, &deleteService<T>); }
    template<class T>
    requires std::same_as<T, OnlineServer>
    static void add(T *server) { installServer(server, &deleteService<T>); }
    template<class T>
    requires std::same_as<T, Clipboard>
    static void add(T *clipboard) { installClipboard(clipboard, &deleteService<T>); }

    // Creation hooks. For TorvexHelper the hook gets the `HelperCache` value of the
    // client to make; the others take no argument.
    template<class T, class Create>
    static void setFactory(Create create)
    {
        if constexpr (std::is_same_v<T, TorvexHelper>)
            installHelperFactory(std::function<TorvexHelper *(int)>(create), &deleteService<T>);
        else if constexpr (std::is_same_v<T, AnalysisCache>)
            installAnalysisCacheFactory(std::function<AnalysisCache *()>(create), &deleteService<T>);
        else if constexpr (std::is_same_v<T, NetworkManager>)
            installNetworkFactory(std::function<NetworkManager *()>(create), &deleteService<T>);
        else if constexpr (std::is_same_v<T, OnlineServer>)
            installServerFactory(std::function<OnlineServer *()>(create), &deleteService<T>);
        else if constexpr (std::is_same_v<T, Clipboard>)
            installClipboardFactory(std::function<Clipboard *()>(create), &deleteService<T>);
        else
            static_assert(sizeof(T) == 0, "no creation hook for this service");
    }

    static bool isActive();
    static void destroy();

private:
    template<class T>
    static void deleteService(T *object)
    {
        delete object;
    }

    static void installHelper(TorvexHelper *helper, void (*deleter)(TorvexHelper *));
    static void installAnnotator(TorvexHelper *helper, void (*deleter)(TorvexHelper *));
    static void installAnalysisCache(AnalysisCache *cache, void (*deleter)(AnalysisCache *));
    static void installNetwork(NetworkManager *network, void (*deleter)(NetworkManager *));
    static void installServer(OnlineServer *server, void (*deleter)(OnlineServer *));
    static void installClipboard(Clipboard *clipboard, void (*deleter)(Clipboard *));

    static void installHelperFactory(
        std::function<TorvexHelper *(int)> create, void (*deleter)(TorvexHelper *));
    static void installAnalysisCacheFactory(
        std::function<AnalysisCache *()> create, void (*deleter)(AnalysisCache *));
    static void installNetworkFactory(
        std::function<NetworkManager *()> create, void (*deleter)(NetworkManager *));
    static void installServerFactory(std::function<OnlineServer *()> create, void (*deleter)(OnlineServer *));
    static void installClipboardFactory(std::function<Clipboard *()> create, void (*deleter)(Clipboard *));
};
