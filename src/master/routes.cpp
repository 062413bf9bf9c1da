#include "master/master.h"

namespace selvane {

void bind_master_routes(RouteBinder& r) {
    bind_account_routes(r);
    bind_member_routes(r);
    bind_church_routes(r);
}

}  // namespace selvane
