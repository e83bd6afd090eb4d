R ?= R
RSCRIPT ?= Rscript
LIB := $(CURDIR)/.lib
CHECKDIR := $(CURDIR)/.check
PKG := plovra
VERSION := $(shell sed -n 's/^Version: *//p' DESCRIPTION)
TARBALL := $(PKG)_$(VERSION).tar.gz

# The repo's own library comes first on the library path, before the user's and the
# site's, which stay in view: packages already installed there are used, and only the
# missing ones are installed into .lib.
export R_LIBS := $(LIB)$(if $(R_LIBS),:$(R_LIBS))

# Seed and counts of fuzz calls or formatcheck values: `make fuzz SEED=7 N=200000`,
# `make formatcheck N=1e8` for long runs.
SEED ?= 1
N ?= 20000
SANITIZE_N ?= 5000

.PHONY: all deps install demo figure test check clean sanitize valgrind fuzz formatcheck stress \
  bench mutate

all: test

$(LIB):
	mkdir -p $(LIB)

deps: | $(LIB)
	$(RSCRIPT) tools/deps.R $(LIB) DESCRIPTION

install: deps
	$(R) CMD INSTALL --preclean --no-multiarch -l $(LIB) .

demo: install
	$(RSCRIPT) -e 'library(plovra); demo("regrid", package = "plovra", ask = FALSE, echo = TRUE)'

figure: install
	$(RSCRIPT) tools/figure.R man/figures/regrid.png

test: deps
	rm -rf $(CHECKDIR) && mkdir -p $(CHECKDIR)
	$(R) CMD build --no-manual .
	status=0; \
	_R_CHECK_FORCE_SUGGESTS_=true $(R) CMD check --no-manual -o $(CHECKDIR) $(TARBALL) > $(CHECKDIR)/check.log 2>&1 || status=$$?; \
	cat $(CHECKDIR)/check.log; \
	if grep -Eq '^Status: .*(ERROR|WARNING)' $(CHECKDIR)/check.log || [ $$status -ne 0 ]; then \
	  for f in $(CHECKDIR)/$(PKG).Rcheck/tests/*.Rout.fail; do [ -f "$$f" ] && tail -n 60 "$$f"; done; \
	  status=1; \
	fi; \
	$(RSCRIPT) tools/totals.R $(CHECKDIR)/$(PKG).Rcheck; \
	exit $$status

# The speed and memory benchmark. data.table is a contender there, not a dependency.
# A fixed mmap threshold makes every large block fresh memory, so that the peak
# memory of a call shows in full.
bench: install
	$(RSCRIPT) tools/deps.R $(LIB) data.table
	MALLOC_MMAP_THRESHOLD_=65536 $(RSCRIPT) bench/bench.R

# The robustness checks each build the package privately (tools/with-build.sh).
sanitize: deps
	R_MAKEVARS_USER=$(CURDIR)/tools/sanitize.Makevars tools/with-build.sh tools/sanitize.sh $(SEED) $(SANITIZE_N)

valgrind: deps
	tools/with-build.sh tools/valgrind.sh

fuzz: deps
	tools/with-build.sh $(RSCRIPT) tools/fuzz.R $(SEED) $(N)

# The routine's texts of doubles against as.character(), in batches of a million values.
formatcheck: deps
	tools/with-build.sh $(RSCRIPT) tools/formatcheck.R $(SEED) $(N)

# Mutants of src/, each built and run against the suite, JOBS at a time:
# `make mutate N=100 SEED=2`; MATCH picks mutants by their description.
mutate: N = 20
JOBS ?= 6
MATCH ?=
mutate: deps
	$(RSCRIPT) tools/mutate.R $(N) $(SEED) $(JOBS) '$(MATCH)'

stress: deps
	tools/with-build.sh tools/stress.sh

clean:
	rm -rf $(LIB) $(CHECKDIR) $(PKG)_*.tar.gz src/*.o src/*.so
