// A schema registry for Nerio's tests: franz-go's in-memory registry (srfake) served on loopback.
// -addr serves it open; -auth-addr serves a second, separate registry that accepts only the Authorization
// header value read from the environment variable NERIO_SCHEMA_REGISTRY_AUTH (kept off the command line).
package main

import (
	"flag"
	"log"
	"net/http"
	"os"

	"github.com/twmb/franz-go/pkg/sr/srfake"
)

func main() {
	addr := flag.String("addr", "127.0.0.1:21081", "address of the open registry")
	authAddr := flag.String("auth-addr", "", "address of the registry that asks for credentials (none when empty)")
	flag.Parse()

	if *authAddr != "" {
		auth := os.Getenv("NERIO_SCHEMA_REGISTRY_AUTH")
		if auth == "" {
			log.Fatal("-auth-addr needs NERIO_SCHEMA_REGISTRY_AUTH")
		}
		locked := srfake.NewRegistry(srfake.WithAuth(auth))
		go func() { log.Fatal(http.ListenAndServe(*authAddr, locked.Handler())) }()
	}
	log.Printf("serving on %s", *addr)
	log.Fatal(http.ListenAndServe(*addr, srfake.NewRegistry().Handler()))
}
